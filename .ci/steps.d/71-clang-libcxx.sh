#!/usr/bin/env bash
# The whole suite built by clang++ with libc++ as the standard library (the
# clang-libcxx preset, in build-libcxx/), warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/../.."
rm -rf build-libcxx
cmake --workflow --preset clang-libcxx
