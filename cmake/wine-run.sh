#!/bin/sh
# Runs a Windows program under Wine for the build and the tests: headless,
# with a prefix of its own in the build tree, without Wine's own diagnostics
# except its memory errors, and with its server kept running while runs
# follow each other, so that a run starts in tens of milliseconds instead of
# half a second. The server, and with it the prefix's services, ends half a
# minute after the last run (ctest stops it at once after the tests).
#   wine-run.sh PREFIX_DIR PROGRAM.exe ARGS...
# Whichever run finds no server starts one, and with it the prefix's
# services, from standard streams of their own: a service started by a run
# would keep that run's output open as long as the server lives.
#
# Wine runs with the address space laid out the same every time (setarch
# -R). Debian's Wine starts without its preloader, and a randomly placed heap
# can then cover the page where Wine maps its shared user data: the run ends
# with exit code 1 before the program is opened, and Wine says
#   err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018
# Nothing of the program has run then, so that run alone is made again, twice
# at most, and each repeat is told on standard error, or appended to the
# file CONSOLE_WINE_REPEATS names (the end-to-end drivers print them there).
# Any other failure is the program's own and is passed on as it is.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all,err+virtual WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=${CONSOLE_WINE:-wine}
mkdir -p "$prefix"
(
  flock 9
  # (The lock is not handed on: a server that kept it would hold it for good.)
  if wineserver -p30 >/dev/null 2>&1 </dev/null 9>&-; then
    setarch -R "$wine" wineboot >/dev/null 2>&1 </dev/null 9>&- || true
  fi
) 9>"$prefix.lock"

loader_failure="wine: failed to map the shared user data"
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$errors"' EXIT
tries=1
while :; do
  status=0
  setarch -R "$wine" "$@" 2>"$errors" || status=$?
  if [ "$status" -eq 1 ] && [ "$tries" -lt 3 ] && grep -q "$loader_failure" "$errors"; then
    note="wine-run.sh: repeated $(basename "$1") (try $((tries + 1))) after Wine's loader failed: $(grep "$loader_failure" "$errors" | head -n 1)"
    if [ -n "${CONSOLE_WINE_REPEATS:-}" ]; then
      echo "$note" >>"$CONSOLE_WINE_REPEATS"
    else
      echo "$note" >&2
    fi
    tries=$((tries + 1))
    continue
  fi
  cat "$errors" >&2
  exit "$status"
done
