#!/bin/sh
# Builds the plug-in and installs it into ~/.vst.
set -eu
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
cmake --install build/default
