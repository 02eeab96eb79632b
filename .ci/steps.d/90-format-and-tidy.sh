#!/usr/bin/env bash
# The project's own C++ sources laid out as .clang-format says, and free of
# any clang-tidy warning (.clang-tidy makes every warning an error). Reads the
# compilation database that the ci preset leaves in build/.
#
# To lay the whole tree out anew:
#   git ls-files -- 'console/*' 'programs/*' 'examples/*' 'tests/*' \
#     | grep -E '\.(cpp|hpp)$|^console/console$' | xargs clang-format -i
set -euo pipefail
case "$0" in
  *.pending)
    echo "format and tidy check: not active until this file loses its .pending suffix"
    exit 0 ;;
esac
cd "$(dirname "$0")/../.."

mapfile -t sources < <(git ls-files -- 'console/*' 'programs/*' 'examples/*' 'tests/*' \
  | grep -E '\.(cpp|hpp)$|^console/console$')

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

echo "clang-tidy: the sources of build/compile_commands.json"
test -f build/compile_commands.json
# The programs' link-time optimisation flags are g++'s; clang-tidy's clang
# knows no -fno-fat-lto-objects and is told to let it pass.
run-clang-tidy -quiet -p build -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" \
  -extra-arg=-Wno-ignored-optimization-argument \
  "$(pwd)/(console|programs|examples|tests)/" > build/clang-tidy.log 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log | grep -E -A3 'warning:|error:' || true
  echo "clang-tidy found warnings (the whole log: build/clang-tidy.log)"
  exit 1
}
echo "clang-format and clang-tidy: clean"
