#!/usr/bin/env bash
# The whole suite on the POSIX host built as for a system whose C library
# keeps no program name (the posix-portable preset, in build-portable/): the
# name a program was started under then comes from /proc.
set -euo pipefail
cd "$(dirname "$0")/../.."
rm -rf build-portable
cmake --workflow --preset posix-portable
