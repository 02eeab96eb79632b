#!/usr/bin/env bash
# The packages: makes the .tar.gz and the .deb from the ci build, looks into
# the .deb, installs it on this machine with dpkg, runs a program from the
# installed path, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=$PWD/build/packages
rm -rf "$out"
(cd build && cpack -G "TGZ;DEB" -B "$out")
deb=$(ls "$out"/*.deb)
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
  grep -q " \./usr/share/man/man1/$name\.1\$" "$out/contents.txt" || fail "no manual page of $name"
done
for file in include/console/console share/man/man3/console.3 lib/libconsole16.a lib/libconsole32.a \
            lib/cmake/console/console-config.cmake lib/pkgconfig/console16.pc lib/pkgconfig/console32.pc; do
  grep -q " \./usr/$file\$" "$out/contents.txt" || fail "no /usr/$file"
done

package=$(dpkg-deb -f "$deb" Package)
trap 'dpkg -r "$package" >/dev/null 2>&1 || true' EXIT
echo "== dpkg -i $(basename "$deb")"
dpkg -i "$deb"

# zigzag when it is built, else primediv, run from where the package put it.
if [ -x /usr/bin/zigzag ]; then
  echo "== /usr/bin/zigzag"
  /usr/bin/zigzag </dev/null > "$out/zigzag.out"
  cat "$out/zigzag.out"
  echo "2ecbdaaeaff95c9c030367456512af7fb6d3692740e49e2f5aaee0de9cbb1cbf  $out/zigzag.out" | sha256sum -c --quiet \
    || fail "the installed zigzag wrote other bytes"
  [ "$(printf '\r\n' | /usr/bin/zigzag | wc -c)" = 344 ] || fail "zigzag did not write its 344 bytes"
else
  echo "== /usr/bin/primediv"
  found=$(printf '12\n5\n' | /usr/bin/primediv)
  echo "$found"
  [ "$found" = "2 3 4 6  - deliteli chisla. Chislo ne prostoe!" ] || fail "the installed primediv wrote other bytes"
fi
[ "$(pkg-config --modversion console16)" = "$(dpkg-deb -f "$deb" Version)" ] || fail "pkg-config does not find console16"

echo "== dpkg -r $package"
dpkg -r "$package"
trap - EXIT
[ ! -e /usr/bin/primediv ] || fail "dpkg -r left /usr/bin/primediv"
echo "packages: the .deb installs, runs and removes cleanly"
