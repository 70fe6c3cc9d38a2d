#!/bin/sh
# The CLAP module exports exactly one symbol, clap_entry, and it is data (a
# constant record), not a function.
# Usage: clap_exports_test.sh MODULE
set -eu
module="$1"
symbols=$(nm -D --defined-only "$module" | awk '{print $3}' | tr '\n' ' ')
echo "exported: $symbols"
[ "$symbols" = "clap_entry " ] || { echo "expected exactly: clap_entry"; exit 1; }
kind=$(readelf --dyn-syms -W "$module" | awk '$8 == "clap_entry" {print $4}')
[ "$kind" = "OBJECT" ] || { echo "clap_entry is $kind, expected OBJECT (data)"; exit 1; }
echo "ok"
