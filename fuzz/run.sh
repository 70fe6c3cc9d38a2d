#!/bin/sh
# Builds the fuzz preset and runs every libFuzzer target in turn, each from
# its checked-in corpus (fuzz/corpus/<target>), new inputs going into
# build/fuzz/corpus/<target>. Any sanitizer report or broken invariant
# stops the run; the input that caused it is kept in build/fuzz/findings.
# Usage: fuzz/run.sh [SECONDS [TARGET...]]  (default: 45 seconds each, every
# target; the request and VST3 fuzzers get at least 60). Needs clang and
# libclang-rt-dev.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-45}"
[ $# -gt 0 ] && shift
targets="${*:-request preset audio_file lv2 clap vst3}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
findings=build/fuzz/findings
mkdir -p "$findings"
for target in $targets; do
    time="$seconds"
    if { [ "$target" = request ] || [ "$target" = vst3 ]; } && [ "$time" -lt 60 ]; then
        time=60
    fi
    corpus="build/fuzz/corpus/$target"
    mkdir -p "$corpus" "fuzz/corpus/$target"
    echo "=== $target: $time s"
    "build/fuzz/fuzz/mellix_${target}_fuzzer" -max_total_time="$time" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$corpus" "fuzz/corpus/$target"
done
