#!/usr/bin/env bash
# The packages: makes the .tar.gz and the .deb (with its -dbgsym) from the ci
# build, looks into the .deb, checks both Debian packages with lintian (no
# error, no warning), installs them on this machine with dpkg, runs a program
# from the installed path, resolves its report's place with addr2line, and
# removes the packages again.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=$PWD/build/packages
rm -rf "$out"
(cd build && cpack -G "TGZ;DEB" -B "$out")
deb=$(ls "$out"/*.deb)
ddeb=$(ls "$out"/*-dbgsym_*.ddeb)
tgz=$(ls "$out"/*.tar.gz)

echo "== dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb"
echo "== dpkg-deb -c $(basename "$deb")"
dpkg-deb -c "$deb" | tee "$out/contents.txt"
echo "== tar -tzf $(basename "$tgz")"
tar -tzf "$tgz"

fail() { echo "packages: $*" >&2; exit 1; }
# The programs are static images, so the package depends on no shared library.
for field in Package Version Architecture Maintainer Section Priority Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the .deb has no $field"
done
# Every program that was built is in the package with its manual page.
for program in build/bin/*; do
  name=$(basename "$program")
  grep -q " \./usr/bin/$name\$" "$out/contents.txt" || fail "no /usr/bin/$name"
  grep -q " \./usr/share/man/man1/$name\.1\.gz\$" "$out/contents.txt" || fail "no manual page of $name"
done
multiarch=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in include/console/console share/man/man3/console.3.gz $multiarch/libconsole16.a $multiarch/libconsole32.a \
            $multiarch/cmake/console/console-config.cmake $multiarch/pkgconfig/console16.pc $multiarch/pkgconfig/console32.pc \
            share/doc/console-programs/copyright share/doc/console-programs/changelog.Debian.gz; do
  grep -q " \./usr/$file\$" "$out/contents.txt" || fail "no /usr/$file"
done

# Debian's own checks: informational tags are fine, errors and warnings are not.
echo "== lintian $(basename "$deb") $(basename "$ddeb")"
# lintian's exit status fails on an error or a warning, or when it cannot run.
lintian --display-info --fail-on error,warning --tag-display-limit 0 "$deb" "$ddeb" 2>&1 | tee "$out/lintian.txt" ||
  fail "lintian found errors or warnings (above), or could not check the packages"

package=$(dpkg-deb -f "$deb" Package)
trap 'dpkg -r "$package-dbgsym" "$package" >/dev/null 2>&1 || true' EXIT
echo "== dpkg -i $(basename "$deb") $(basename "$ddeb")"
dpkg -i "$deb" "$ddeb"

# Every program the package installed gives its worked dialogues (the tests'
# table) byte for byte, run from where the package put it.
echo "== the worked dialogues of the programs in /usr/bin"
python3 - /usr/bin build/programs.json tests/dialogues.json <<'PY' || fail "an installed program wrote other bytes"
import json, os, subprocess, sys
bin_dir, programs, dialogues = sys.argv[1:]
with open(programs, encoding="utf-8") as f:
    names = [p["name"] for p in json.load(f)]
with open(dialogues, encoding="utf-8") as f:
    table = [d for d in json.load(f)["dialogues"] if d["program"] in names]
wrong = 0
for d in table:
    done = subprocess.run([os.path.join(bin_dir, d["program"])], input=d["input"].encode("latin-1"),
                          capture_output=True, timeout=60)
    if (done.stdout, done.returncode) != (d["output"].encode("latin-1"), d["exit"]):
        print(f"{d['program']} given {d['input']!r} wrote {done.stdout!r} and ended with {done.returncode}")
        wrong += 1
print(f"{len(table) - wrong} of {len(table)} dialogues of {len(names)} programs as the table gives them")
sys.exit(1 if wrong or not table else 0)
PY
version=$(dpkg-deb -f "$deb" Version)
[ "$(pkg-config --modversion console16)" = "${version%-*}" ] || fail "pkg-config does not find console16"

# The installed program is stripped; addr2line finds its source lines in the
# -dbgsym package by the program's build-id.
if [ -x /usr/bin/primediv ]; then
  echo "== addr2line of the place of /usr/bin/primediv's report"
  report=$(printf 'x\r\n' | /usr/bin/primediv) || true
  place=$(printf '%s' "$report" | sed -n 's/^Runtime error 106 at \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)\..*/\1\2/p')
  [ -n "$place" ] || fail "the installed primediv wrote no report: $report"
  line=$(addr2line -e /usr/bin/primediv "0x$(printf '%x' $((0x$place - 1)))")
  echo "$report -> $line"
  case "$line" in
    */programs/primediv/main.cpp:[0-9]*) ;;
    *) fail "addr2line did not find the source line of /usr/bin/primediv's report: $line" ;;
  esac
fi

echo "== dpkg -r $package-dbgsym $package"
dpkg -r "$package-dbgsym" "$package"
trap - EXIT
[ ! -e /usr/bin/primediv ] || fail "dpkg -r left /usr/bin/primediv"
for id in $(dpkg-deb -f "$ddeb" Build-Ids); do
  [ ! -e "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "dpkg -r left the debug file of build-id $id"
done
echo "packages: lintian is clean; the .deb installs, runs, resolves its report's place and removes cleanly"
