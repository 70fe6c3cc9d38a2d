#!/bin/sh
# The speed benchmarks: build the binary (warnings as errors) and run every
# case once, briefly, so that it is known to load the plug-in and measure.
# Not a timing run: CI machines are shared, and the targets are checked with
# bench/run on a quiet machine (docs/performance.md). Then the comparison of
# two builds (bench/compare-builds), once, briefly, with this build as both
# the old and the new one, the LV2 peer (Debian's calf-plugins transient
# designer, installed here only) and the renderer: it shows that the two
# copies load side by side and every comparison measures.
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

if ! dpkg -s calf-plugins >/dev/null 2>&1; then
    apt-get install -y -qq --no-install-recommends calf-plugins >/dev/null
fi
cmake --build --preset ci --target mellix_compare mellix_vst2_module mellix_lv2_module \
    mellix_lv2_description mellix-render
out=build/ci/compare-smoke.txt
bench/compare-builds --rounds 1 --seconds 0.01 --render-seconds 2 build/ci build/ci >"$out"
for row in float/s1/music/44k1/b512 float/s0/music/44k1/b512 float/s1/silence/44k1/b512 \
    float/s1/music/44k1/b32 double/s1/music/44k1/b512 float/s1/extreme/44k1/b512 \
    'Mellix (LV2' 'peer (' 'Mellix / peer' render/s1/music/44k1/b512; do
    if ! grep -q "^$row" "$out"; then
        echo "compare-builds: no result for $row" >&2
        cat "$out" >&2
        exit 1
    fi
done
echo "compare-builds: $(grep -c '/44k1/' "$out") rows measured"
