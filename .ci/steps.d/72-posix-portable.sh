#!/usr/bin/env bash
# The whole suite on the POSIX host built on POSIX.1-2008 alone, as for macOS
# or a BSD (the posix-portable preset, in build-portable/): no /proc, no
# image start named by the linker, no program name kept by the C library.
# Then the suite again with /proc hidden from every program it starts (a
# tmpfs over /proc in a mount namespace of the program's own, so that nothing
# a program does can lean on it, while the tests still watch it through
# theirs); skipped, with the system's reason, where no such namespace may be
# made.
set -euo pipefail
cd "$(dirname "$0")/../.."
rm -rf build-portable
cmake --workflow --preset posix-portable

launcher="$(pwd)/tests/support/without_proc.sh"
if reason=$("$launcher" sh -c 'test ! -e /proc/self' 2>&1); then
  echo "posix-portable: the suite again, each program started with /proc hidden"
  echo "(faults.RefusedCalls left out: the opens it refuses would meet the launcher's own first)"
  cmake -DCONSOLE_E2E_LAUNCHER="$launcher" build-portable > /dev/null
  status=0
  ctest --test-dir build-portable -j 4 --output-on-failure -E '^faults\.RefusedCalls$' || status=$?
  cmake -DCONSOLE_E2E_LAUNCHER= build-portable > /dev/null
  exit "$status"
else
  echo "posix-portable with /proc hidden: skipped, no mount namespace may be made here (${reason})"
fi
