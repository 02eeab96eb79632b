#!/usr/bin/env bash
# The programs as WebAssembly over WASI and the page that runs them (the web
# preset, in build-web/): the end-to-end tables of every program under Node,
# the page's console and WASI calls and its server (node --test), and the
# page in Debian's Chromium and Firefox ESR (JSPI and the Worker mode) and
# WebKitGTK (the Worker mode, and without SharedArrayBuffer), from its own
# server and from one that sends no headers. The npm packages come from
# web/package-lock.json; the drivers download no browser.
set -euo pipefail
cd "$(dirname "$0")/../.."
(cd web && npm ci --no-audit --no-fund)
rm -rf build-web
cmake --workflow --preset web
echo "web: every test passed; the screenshots are in build-web/screenshots/"
