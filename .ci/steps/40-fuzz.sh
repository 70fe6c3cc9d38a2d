#!/bin/sh
# Builds the fuzzers with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) and runs each for a bounded time: the request fuzzer
# for two minutes from the seed corpus in fuzz/corpus, the CLAP host-traffic
# fuzzer for one minute from nothing. Any sanitizer report or broken
# invariant fails the step; the input that caused it is kept in
# build/fuzz/findings.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null
cmake --preset fuzz
cmake --build --preset fuzz
findings=build/fuzz/findings
corpus=build/fuzz/corpus
clap_corpus=build/fuzz/clap-corpus
rm -rf "$corpus" "$clap_corpus"
mkdir -p "$findings" "$corpus" "$clap_corpus"
build/fuzz/fuzz/mellix_request_fuzzer -max_total_time=120 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" fuzz/corpus
build/fuzz/fuzz/mellix_clap_fuzzer -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/clap-" "$clap_corpus"
