#!/bin/sh
# Builds the fuzz preset and runs every libFuzzer target, each from
# its checked-in corpus (fuzz/corpus/<target>), new inputs going into
# build/fuzz/corpus/<target>. Any sanitizer report or broken invariant
# fails the run; the input that caused it is kept in build/fuzz/findings.
# Usage: fuzz/run.sh [SECONDS [TARGET...]]  (default: 45 seconds each, every
# target; the request and VST3 fuzzers get at least 60). Needs clang and
# libclang-rt-dev. Targets run side by side, one per core (FUZZ_JOBS to set).
# Each target's log (build/fuzz/logs/<target>.log) holds libFuzzer's progress
# and any report, not what the libraries under test print: a few hundred
# kilobytes for a 60-second run.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-45}"
[ $# -gt 0 ] && shift
targets="${*:-request preset audio_file lv2 clap vst3}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
findings=build/fuzz/findings
logs=build/fuzz/logs
mkdir -p "$findings" "$logs"
# Targets run side by side, one per core (FUZZ_JOBS to choose), each into its
# own log, shown when it ends.
jobs="${FUZZ_JOBS:-$(nproc)}"
run_target() { # runs in a subshell of its own: its variables stay there
    name=$1
    time="$seconds"
    if { [ "$name" = request ] || [ "$name" = vst3 ]; } && [ "$time" -lt 60 ]; then
        time=60
    fi
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus" "fuzz/corpus/$name"
    # -close_fd_mask=2: what the code under test prints on stderr goes to
    # /dev/null (the MPEG decoder behind the audio-file reader prints a line
    # or more for nearly every input: gigabytes a minute). libFuzzer's own
    # output, the sanitizers' reports and the fuzzers' findings
    # (fuzz/finding_report.h) still reach the log.
    "build/fuzz/fuzz/mellix_${name}_fuzzer" -max_total_time="$time" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=2 \
        -artifact_prefix="$findings/$name-" \
        "$corpus" "fuzz/corpus/$name" >"$logs/$name.log" 2>&1
}
failed=""
running=0
pids=""
finish() { # waits for the oldest running target
    set -- $pids
    done_pid=${1%%:*}
    done_target=${1#*:}
    shift
    pids="$*"
    status=0
    wait "$done_pid" || status=$?
    echo "=== $done_target: exit $status"
    tail -n 12 "$logs/$done_target.log"
    [ "$status" -eq 0 ] || failed="$failed $done_target"
    running=$((running - 1))
}
for target in $targets; do
    [ "$running" -lt "$jobs" ] || finish
    run_target "$target" &
    pids="$pids $!:$target"
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    finish
done
if [ -n "$failed" ]; then
    echo "fuzz: findings in$failed (inputs in $findings, logs in $logs)" >&2
    exit 1
fi
