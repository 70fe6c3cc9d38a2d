#!/bin/sh
# Builds the request fuzzer with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) and runs it for two minutes from the seed corpus in
# fuzz/corpus, then the VST3 fuzzer for one minute from an empty corpus. Any sanitizer report or broken invariant fails the step; the
# input that caused it is kept in build/fuzz/findings.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null
cmake --preset fuzz
cmake --build --preset fuzz
findings=build/fuzz/findings
corpus=build/fuzz/corpus
rm -rf "$corpus"
mkdir -p "$findings" "$corpus"
build/fuzz/fuzz/mellix_request_fuzzer -max_total_time=120 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" fuzz/corpus
vst3_corpus=build/fuzz/vst3-corpus
rm -rf "$vst3_corpus"
mkdir -p "$vst3_corpus"
build/fuzz/fuzz/mellix_vst3_fuzzer -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$vst3_corpus"
