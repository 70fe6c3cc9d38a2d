#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) and runs each for a bounded time from its corpus in
# fuzz/corpus, side by side: the request and VST3 fuzzers 60 s, the preset, audio-file,
# LV2 and CLAP fuzzers 20 s each. Any sanitizer report or broken invariant fails the
# step; the input that caused it is kept in build/fuzz/findings.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null
fuzz/run.sh 20
