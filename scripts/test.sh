#!/bin/sh
# Configures, builds and runs the test suite. Usage: scripts/test.sh [preset]
# (presets: ci, the default here; asan; debug; default).
set -eu
cd "$(dirname "$0")/.."
preset="${1:-ci}"
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
