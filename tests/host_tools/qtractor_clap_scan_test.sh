#!/bin/sh
# Qtractor's plug-in scanner loads the CLAP module, creates the plug-in
# without activating it and reports one line:
# CLAP|name|audio in:out|midi in:out|params in:out|flags|path|index|hash
# Usage: qtractor_clap_scan_test.sh MODULE REQUIRED(0|1)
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
line=$(echo "CLAP:$module" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null |
    grep '^CLAP|' | head -n 1)
echo "scanner reported: $line"
expected="CLAP|Mellix|2:2|0:0|3:0|"
case "$line" in
"$expected"*) ;;
*) echo "expected a line starting with $expected"; exit 1 ;;
esac
flags=$(echo "$line" | cut -d'|' -f6)
path=$(echo "$line" | cut -d'|' -f7)
index=$(echo "$line" | cut -d'|' -f8)
# State served (EXT), real-time capable; no editor.
[ "$flags" = "EXT,RT" ] || { echo "flags '$flags', expected EXT,RT"; exit 1; }
[ "$path" = "$module" ] || { echo "path '$path', expected $module"; exit 1; }
[ "$index" = "0" ] || { echo "index '$index', expected 0"; exit 1; }
echo "ok"
