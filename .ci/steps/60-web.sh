#!/bin/sh
# The browser build: the WebAssembly module and the page (built with Debian's
# emscripten), its inline sine against the module's library sine, the node
# module and Chromium against the native float path's bytes, the page end to
# end (racing choices among them), and screenshots kept under
# build/ci/web-artefacts.
# The speed benchmark runs once and only reports: CI machines are shared.
set -eu
export DEBIAN_FRONTEND=noninteractive
need=""
for package in emscripten binaryen chromium; do
    dpkg -s "$package" >/dev/null 2>&1 || need="$need $package"
done
# The machine's own node and npm when it has them (they need not be Debian's).
command -v npm >/dev/null 2>&1 || need="$need nodejs npm"
if [ -n "$need" ]; then
    apt-get install -y -qq --no-install-recommends $need >/dev/null
fi
(cd web && npm ci --no-audit --no-fund --loglevel=error)
cmake --preset ci >/dev/null
cmake --build --preset ci --target web web-sine-check mellix-web-reference
export MELLIX_WEB_DIR="$PWD/build/ci/web" MELLIX_WEB_REFERENCE="$PWD/build/ci/bin/mellix-web-reference"
export MELLIX_WEB_ARTEFACTS="$PWD/build/ci/web-artefacts"
export MELLIX_WEB_SINE_CHECK="$PWD/build/ci/formats/web/sine-check.wasm"
(cd web && node --test tests/sine.test.mjs tests/node.test.mjs tests/browser.test.mjs tests/page.test.mjs)
for shot in page.png page-phone.png; do
    [ -s "$MELLIX_WEB_ARTEFACTS/$shot" ] || { echo "web: no screenshot $shot" >&2; exit 1; }
done
(cd web && node tests/bench.mjs) || echo "web: the benchmark did not run" >&2
echo "web: tests passed; screenshots in $MELLIX_WEB_ARTEFACTS"
