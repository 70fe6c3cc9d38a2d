// The loops of the signal path that vectorise, built twice: for the baseline
// instruction set and, on x86, for AVX2, chosen once when the library loads.
// Both are integer arithmetic and plain IEEE operations (no contraction, no
// reassociation), which give the same bits in every instruction set; AVX2
// only does more at once. The guard noise: eight hashes at once instead of
// four. The output steps: four frames' dither at once, which SSE2 cannot do
// at all (it lacks 64-bit compares). The stage sines: four lanes instead of
// two (NEON on aarch64 and SSE2 give two).
#include "dsp/guard_noise.h"
#include "dsp/output_tile.h"
#include "dsp/sine_lanes.h"
#include "dsp/stage_sine.h"

namespace mellix::dsp {

void fillGuardNoiseBaseline(std::int32_t& counter, double* noise, std::int32_t n) {
    fillGuardNoiseInline(counter, noise, n);
}

template <typename Sample>
void finishTileBaseline(const TileOutput& t, const BlockCoefficients& k, Sample* outLeft,
                        Sample* outRight, std::int32_t n) {
    finishTileInline<Sample>(t, k, outLeft, outRight, n);
}
void stageSinesBaseline(const double* in, double* out, std::int32_t n) {
    lanes::sines<musl::Constants, 2>(in, out, n);
}

template void finishTileBaseline<float>(const TileOutput&, const BlockCoefficients&, float*, float*,
                                        std::int32_t);
template void finishTileBaseline<double>(const TileOutput&, const BlockCoefficients&, double*,
                                         double*, std::int32_t);

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
namespace {

[[gnu::target("avx2")]] void fillGuardNoiseAvx2(std::int32_t& counter, double* noise,
                                                std::int32_t n) {
    fillGuardNoiseInline(counter, noise, n);
}

template <typename Sample>
[[gnu::target("avx2")]] void finishTileAvx2(const TileOutput& t, const BlockCoefficients& k,
                                            Sample* outLeft, Sample* outRight, std::int32_t n) {
    finishTileInline<Sample>(t, k, outLeft, outRight, n);
}

[[gnu::target("avx2")]] void stageSinesAvx2(const double* in, double* out, std::int32_t n) {
    lanes::sines<musl::Constants, 4>(in, out, n);
}

// Decided during the library's static initialisation, never in processing.
bool detectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
const bool hasAvx2 = detectAvx2();

} // namespace

bool wideSinesRun() {
    return hasAvx2;
}

void stageSinesWide(const double* in, double* out, std::int32_t n) {
    stageSinesAvx2(in, out, n);
}

void stageSines(const double* in, double* out, std::int32_t n) {
    if (hasAvx2)
        stageSinesAvx2(in, out, n);
    else
        stageSinesBaseline(in, out, n);
}

void fillGuardNoise(std::int32_t& counter, double* noise, std::int32_t n) {
    if (hasAvx2)
        fillGuardNoiseAvx2(counter, noise, n);
    else
        fillGuardNoiseInline(counter, noise, n);
}

template <typename Sample>
void finishTile(const TileOutput& t, const BlockCoefficients& k, Sample* outLeft, Sample* outRight,
                std::int32_t n) {
    if (hasAvx2)
        finishTileAvx2<Sample>(t, k, outLeft, outRight, n);
    else
        finishTileInline<Sample>(t, k, outLeft, outRight, n);
}
#else
bool wideSinesRun() {
    return true;
}

void stageSinesWide(const double* in, double* out, std::int32_t n) {
    lanes::sines<musl::Constants, 4>(in, out, n);
}

void stageSines(const double* in, double* out, std::int32_t n) {
    stageSinesBaseline(in, out, n);
}

template <typename Sample>
void finishTile(const TileOutput& t, const BlockCoefficients& k, Sample* outLeft, Sample* outRight,
                std::int32_t n) {
    finishTileInline<Sample>(t, k, outLeft, outRight, n);
}

#if defined(__wasm__)
// WebAssembly has no vector multiply-high, so the hash's five divisions run
// one lane at a time; the table leaves one. Built when the module starts
// (about 340 KB), never in processing.
namespace {
const GuardNoiseTable guardNoiseTable;
}

void fillGuardNoise(std::int32_t& counter, double* noise, std::int32_t n) {
    fillGuardNoiseTabled(guardNoiseTable, counter, noise, n);
}
#else
void fillGuardNoise(std::int32_t& counter, double* noise, std::int32_t n) {
    fillGuardNoiseInline(counter, noise, n);
}
#endif
#endif

template void finishTile<float>(const TileOutput&, const BlockCoefficients&, float*, float*,
                                std::int32_t);
template void finishTile<double>(const TileOutput&, const BlockCoefficients&, double*, double*,
                                 std::int32_t);

} // namespace mellix::dsp
