#!/bin/sh
# Runs a Windows program under Wine for the build and the tests: headless,
# with a prefix of its own in the build tree, without Wine's own diagnostics,
# and with its server kept running, so that a run starts in tens of
# milliseconds instead of half a second.
#   wine-run.sh PREFIX_DIR PROGRAM.exe ARGS...
# Whichever run finds no server starts one, and with it the prefix's
# services, from standard streams of their own: a service started by a run
# would keep that run's output open as long as the server lives.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=${CONSOLE_WINE:-wine}
mkdir -p "$prefix"
(
  flock 9
  # (The lock is not handed on: a server that kept it would hold it for good.)
  if wineserver -p >/dev/null 2>&1 </dev/null 9>&-; then
    "$wine" wineboot >/dev/null 2>&1 </dev/null 9>&- || true
  fi
) 9>"$prefix.lock"
exec "$wine" "$@"
