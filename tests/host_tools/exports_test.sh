#!/bin/sh
# The module exports exactly its two entry points, at one address.
# Usage: exports_test.sh MODULE
set -eu
module="$1"
symbols=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
echo "exported: $symbols"
[ "$symbols" = "VSTPluginMain main " ] || { echo "expected exactly: VSTPluginMain main"; exit 1; }
addresses=$(nm -D --defined-only "$module" | awk '{print $1}' | sort -u | wc -l)
[ "$addresses" -eq 1 ] || { echo "VSTPluginMain and main differ in address"; exit 1; }
echo "ok"
