#!/bin/sh
# Builds the page and its WebAssembly module into build/default/web and serves
# that folder on 127.0.0.1 (port 8080, or the first argument). Needs Debian's
# emscripten (apt install emscripten) and node.
set -eu
cd "$(dirname "$0")/.."
port="${1:-8080}"
cmake --preset default >/dev/null
cmake --build --preset default --target web
exec node web/tools/serve.mjs build/default/web "$port"
