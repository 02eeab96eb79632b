#!/usr/bin/env bash
# Linux beyond x86-64: each of the four cross workflows (arm64, armhf, i386,
# s390x) builds with Debian's cross compilers and runs its whole suite under
# qemu-user (the library tables, the corpus replays, every end-to-end table);
# then its .deb (with -dbgsym) and .tar.gz, which must carry the target's
# Debian architecture, hold programs built for the target, and pass lintian
# with no error and no warning.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "linux-cross: $*" >&2; exit 1; }
for arch in arm64 armhf i386 s390x; do
  started=$SECONDS
  dir=build-linux-$arch
  echo "== cmake --workflow --preset linux-$arch"
  rm -rf "$dir"
  cmake --workflow --preset "linux-$arch"

  out=$PWD/$dir/packages
  (cd "$dir" && cpack -G "TGZ;DEB" -B "$out" >/dev/null)
  deb=$(ls "$out"/console-programs_*_"$arch".deb) || fail "no $arch .deb in $out: $(ls "$out")"
  ddeb=$(ls "$out"/console-programs-dbgsym_*_"$arch".ddeb) || fail "no $arch -dbgsym package in $out"
  tgz=$(ls "$out"/console-programs-*-"$arch".tar.gz) || fail "no $arch .tar.gz in $out"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$(basename "$deb") says $(dpkg-deb -f "$deb" Architecture)"
  # The programs in the package are the target's own.
  tree=$(mktemp -d)
  dpkg-deb -x "$deb" "$tree"
  tar -tzf "$tgz" > "$out/tgz-contents.txt"
  case $arch in
    arm64) machine="ARM aarch64" ;;
    armhf) machine="ARM, EABI5" ;;
    i386) machine="Intel 80386" ;;
    s390x) machine="IBM S/390" ;;
  esac
  for program in "$dir"/bin/*; do
    name=$(basename "$program")
    file -b "$tree/usr/bin/$name" | grep "$machine" >/dev/null || fail "$name in the $arch .deb: $(file -b "$tree/usr/bin/$name")"
    grep -q "/bin/$name\$" "$out/tgz-contents.txt" || fail "no bin/$name in $(basename "$tgz")"
  done
  rm -rf "$tree"
  echo "== lintian $(basename "$deb") $(basename "$ddeb")"
  lintian --display-info --fail-on error,warning --tag-display-limit 0 "$deb" "$ddeb" 2>&1 | tee "$out/lintian.txt" ||
    fail "lintian found errors or warnings in the $arch packages (above), or could not check them"
  echo "linux-cross: $arch built, tested and packaged in $((SECONDS - started)) s"
done
echo "linux-cross: four targets built without a warning, every suite passed under qemu, the packages are clean"
