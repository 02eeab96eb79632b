#!/usr/bin/env bash
# The programs as WebAssembly over WASI and the page that runs them (the web
# preset, in build-web/): the end-to-end tables of every program under Node,
# the page's console and WASI calls over a scripted console (node --test), and
# the page in Debian's Chromium, with JSPI and in the Worker mode. The npm
# packages come from web/package-lock.json; playwright-core downloads no
# browser.
set -euo pipefail
cd "$(dirname "$0")/../.."
(cd web && npm ci --no-audit --no-fund)
rm -rf build-web
cmake --workflow --preset web
echo "web: every test passed; the screenshots are in build-web/screenshots/"
