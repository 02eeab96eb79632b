#!/usr/bin/env bash
# Fuzzes every target of a fuzz build, at most four at a time, each on its own
# working corpus seeded from fuzz/corpus/<target>.
#   fuzz/run.sh BUILD_DIR -max_total_time=20      (CI: a short bounded run)
#   fuzz/run.sh BUILD_DIR -runs=10000000          (the long run)
# FUZZ_TARGETS="a b" limits the run to those targets.
# A finding stops that target with its reproducer in BUILD_DIR/fuzz/findings
# and makes the script fail. Each target's executions are in its log.
set -euo pipefail
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz/work
mkdir -p "$work" "$build/fuzz/findings"

fuzz_one() {
  local target=$1
  shift
  mkdir -p "$work/$target"
  if "$build/fuzz/fuzz_$target" "$@" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/fuzz/findings/$target-" \
      "$work/$target" "$here/corpus/$target" >"$work/$target.log" 2>&1; then
    echo "$target: $(grep -o 'number_of_executed_units: [0-9]*' "$work/$target.log" | tail -1)"
  else
    echo "$target: FINDING, see $work/$target.log"
    tail -n 30 "$work/$target.log"
    return 1
  fi
}
export -f fuzz_one
export build work here

targets=${FUZZ_TARGETS:-$(cat "$build/fuzz/targets.txt")}
printf '%s\n' $targets | xargs -P 4 -I{} bash -c 'fuzz_one "$@"' _ {} "$@"
