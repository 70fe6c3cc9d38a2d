#!/bin/sh
# A third-party host's plug-in scanner loads the module and reports what it
# found as one line: VST|name|audio in:out|midi in:out|params in:out|flags|path|index|id
# Usage: qtractor_scan_test.sh MODULE REQUIRED(0|1)
set -u
module="$1"
required="${2:-0}"
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ ! -x "$scanner" ]; then
    echo "qtractor's plug-in scanner is not installed (package qtractor)"
    [ "$required" = 1 ] && exit 1
    exit 77
fi
# A sanitizer build of the module needs its runtime loaded first into the
# scanner's process; the scanner's own leaks are not ours to report.
runtime=$(ldd "$module" 2>/dev/null | awk '/libasan|libubsan/ {print $3}' | tr '\n' ' ')
if [ -n "$runtime" ]; then
    export LD_PRELOAD="$runtime"
    export ASAN_OPTIONS="detect_leaks=0"
fi
# The scanner exits 0 even when it finds nothing: judge its output only.
line=$(echo "VST:$module" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null | grep '^VST|' | head -n 1)
echo "scanner reported: $line"
expected="VST|Mellix|2:2|0:0|3:0|"
case "$line" in
"$expected"*) ;;
*) echo "expected a line starting with $expected"; exit 1 ;;
esac
flags=$(echo "$line" | cut -d'|' -f6)
id=$(echo "$line" | cut -d'|' -f9)
# No editor (no GUI flag), real-time capable, state in a chunk.
[ "$flags" = "EXT,RT" ] || { echo "flags '$flags', expected EXT,RT"; exit 1; }
[ "$id" = "0x6d656c6c" ] || { echo "unique id '$id', expected 0x6d656c6c"; exit 1; }
echo "ok"
