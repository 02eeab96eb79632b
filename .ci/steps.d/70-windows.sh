#!/usr/bin/env bash
# The Windows programs: cross-built with MinGW-w64, every GoogleTest suite and
# the end-to-end tables run under Wine, headless (the windows preset, in
# build-windows/); then the .zip, which must hold the seven programs, the
# README and the license.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Wine's server, kept running for the tests, is stopped when the step ends.
stop_wine() { WINEPREFIX=$PWD/build-windows/wine-prefix wineserver -k 2>/dev/null || true; }
stop_wine
trap stop_wine EXIT
rm -rf build-windows
cmake --workflow --preset windows

out=$PWD/build-windows/packages
(cd build-windows && cpack -G ZIP -B "$out")
zip=$(ls "$out"/*.zip)
echo "== $(basename "$zip")"
python3 - "$zip" <<'PY'
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
print("\n".join(names))
wanted = [f"bin/{p}.exe" for p in ("rowsort", "divisors", "primediv", "primecheck", "zigzag", "spiral",
                                     "firstlast")] + ["README.md", "LICENSE"]
missing = [w for w in wanted if not any(n == w or n.endswith("/" + w) for n in names)]
if missing:
    sys.exit(f"windows: the .zip lacks {', '.join(missing)}")
PY
echo "windows: every test passed under Wine; the .zip holds the programs, the README and the license"
