#!/bin/sh
# Runs a Windows program under Wine for the build and the tests: headless,
# with a prefix of its own in the build tree (made once, under a lock, by
# whichever run comes first), without Wine's own diagnostics, and with its
# server kept running, so that a run starts in tens of milliseconds instead
# of half a second.
#   wine-run.sh PREFIX_DIR PROGRAM.exe ARGS...
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=${CONSOLE_WINE:-wine}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1 </dev/null || true
      # The prefix is made once every process of the making has ended; a run
      # started before that may wait on them for seconds.
      wineserver -w >/dev/null 2>&1 </dev/null || true
    fi
  ) 9>"$prefix.lock"
fi
# Persistent; a server already running makes this a no-op.
wineserver -p >/dev/null 2>&1 </dev/null || true
exec "$wine" "$@"
