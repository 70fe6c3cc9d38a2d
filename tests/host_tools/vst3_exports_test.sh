#!/bin/sh
# The VST3 binary exports exactly the factory entry and the module entry and exit.
# Usage: vst3_exports_test.sh BINARY
set -eu
symbols=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
echo "exported: $symbols"
[ "$symbols" = "GetPluginFactory ModuleEntry ModuleExit " ] ||
    { echo "expected exactly: GetPluginFactory ModuleEntry ModuleExit"; exit 1; }
echo "ok"
