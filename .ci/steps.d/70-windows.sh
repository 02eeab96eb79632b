#!/usr/bin/env bash
# The Windows programs: cross-built with MinGW-w64, every GoogleTest suite and
# the end-to-end tables run under Wine, headless (the windows preset, in
# build-windows/); then its .zip files. Then the programs as a Windows user
# gets them (the windows-programs preset, MinGW-w64 alone), built twice from
# clean: the same bytes both times, the .zip files as they should be, and a
# report's place read with addr2line from the two .zip files unpacked.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Wine's server, kept running for the tests, is stopped when the step ends.
stop_wine() { WINEPREFIX=$PWD/build-windows/wine-prefix wineserver -k 2>/dev/null || true; }
stop_wine
trap stop_wine EXIT
rm -rf build-windows
cmake --workflow --preset windows
(cd build-windows && cpack -G ZIP -B "$PWD/packages")

first=$(mktemp -d)
trap 'stop_wine; rm -rf "$first"' EXIT
for build in 1 2; do
  echo "== windows-programs, clean build $build"
  rm -rf build-windows-programs
  cmake --workflow --preset windows-programs
  [ "$build" = 2 ] || cp -r build-windows-programs/package/windows build-windows-programs/packages "$first"/
done
python3 - "$first" build-windows-programs build-windows/packages <<'PY'
import json, os, sys, zipfile
first, second, tested = sys.argv[1:]
# The build's list of programs, from programs/CMakeLists.txt.
with open(os.path.join(second, "programs.json"), encoding="utf-8") as f:
    programs = [p["name"] for p in json.load(f)]
problems = []
# Two clean builds, the same bytes: every program, debug file and .zip member.
for name in sorted(os.listdir(os.path.join(first, "windows"))):
    with open(os.path.join(first, "windows", name), "rb") as a, \
         open(os.path.join(second, "package", "windows", name), "rb") as b:
        if a.read() != b.read():
            problems.append(f"{name} differs between two clean builds")
def members(path):
    with zipfile.ZipFile(path) as z:
        return {n: z.read(n) for n in z.namelist()}
for zip_name in ("console-programs-1.0.0-win64.zip", "console-programs-1.0.0-win64-debug.zip"):
    if members(os.path.join(first, "packages", zip_name)) != members(os.path.join(second, "packages", zip_name)):
        problems.append(f"{zip_name} holds other bytes in two clean builds")
    for where in (os.path.join(second, "packages"), tested):
        path = os.path.join(where, zip_name)
        names = set(members(path))
        if zip_name.endswith("-debug.zip"):
            wanted = {f"bin/{p}.debug" for p in programs}
        else:
            wanted = {f"bin/{p}.exe" for p in programs} | {"README.md", "LICENSE"}
        wanted_files = {n for n in names if not n.endswith("/")}
        if not wanted <= names:
            problems.append(f"{path} lacks {', '.join(sorted(wanted - names))}")
        extra = {n for n in wanted_files - wanted if n != "share/doc/console-programs/copyright"}
        if extra:
            problems.append(f"{path} also holds {', '.join(sorted(extra))}")
        print(f"{path}: {os.path.getsize(path)} bytes, {len(wanted_files)} files")
for problem in problems:
    print("windows:", problem)
sys.exit(1 if problems else 0)
PY

# The README's recipe, from the two .zip files unpacked into one folder.
unpacked=$first/unpacked
for zip in build-windows-programs/packages/*.zip; do
  python3 -m zipfile -e "$zip" "$unpacked"
done
report=$(printf 'x\r\n' | cmake/wine-run.sh "$PWD/build-windows/wine-prefix" "$unpacked/bin/primediv.exe" | tr -d '\r') || true
place=$(echo "$report" | sed -n 's/^Runtime error 106 at \(....\):\(....\)\.$/\1\2/p')
[ -n "$place" ] || { echo "windows: primediv.exe from the .zip reported '$report'"; exit 1; }
line=$(x86_64-w64-mingw32-addr2line -e "$unpacked/bin/primediv.exe" 0x$(printf '%x' $((0x140000000 + 0x$place - 1))))
case $line in
  */programs/primediv/main.cpp:[0-9]*) echo "windows: $report is $line" ;;
  *) echo "windows: addr2line gives '$line' for $report from the .zip files"; exit 1 ;;
esac
echo "windows: every test passed under Wine; two clean builds of the programs gave the same bytes; the .zip files hold the stripped programs, the README and the license, and their debug files"
