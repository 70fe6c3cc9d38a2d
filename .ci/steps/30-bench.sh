#!/bin/sh
# The speed benchmarks: build the binary (warnings as errors) and run every
# case once, briefly, so that it is known to load the plug-in and measure.
# Not a timing run: CI machines are shared, and the targets are checked with
# bench/run on a quiet machine (docs/performance.md).
set -eu
export DEBIAN_FRONTEND=noninteractive
if ! dpkg -s libbenchmark-dev >/dev/null 2>&1; then
    apt-get install -y -qq --no-install-recommends libbenchmark-dev >/dev/null
fi
cmake --preset ci >/dev/null
cmake --build --preset ci --target mellix_bench
out=build/ci/bench-smoke.txt
build/ci/bench/mellix_bench --benchmark_min_time=0.01 --benchmark_repetitions=1 >"$out"
for row in limit/music/44k1 float/s1/music/44k1/b512 double/s0/silence/96k/b64 \
    double/s1/subnormal/44k1/b512 parts/guard+dither/float threads/8 \
    vst3/s1/music/44k1/b512 vst3+changes32/s1/music/44k1/b512 \
    clap/float/s1/music/44k1/b512 clap-ev32/double/s1/music/44k1/b512; do
    if ! grep -q "^$row " "$out"; then
        echo "bench: no result for $row" >&2
        cat "$out" >&2
        exit 1
    fi
done
echo "bench: $(sed '/^Targets/q' "$out" | grep -c '/') cases measured"
