// The guard noise loop, built twice: for the baseline instruction set and,
// on x86, for AVX2, chosen once when the library loads. The hash's squares
// and remainders are integer arithmetic, and the two multiplies that make
// the noise a double are plain IEEE products, so both builds give the same
// values; AVX2 only computes eight hashes at once instead of four.
#include "guard_noise.h"

namespace mellix::dsp {

void fillGuardNoiseBaseline(std::int32_t& counter, double* noise, std::int32_t n) {
    fillGuardNoiseInline(counter, noise, n);
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
namespace {

[[gnu::target("avx2")]] void fillGuardNoiseAvx2(std::int32_t& counter, double* noise,
                                                 std::int32_t n) {
    fillGuardNoiseInline(counter, noise, n);
}

// Decided during the library's static initialisation, never in processing.
bool detectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
const bool hasAvx2 = detectAvx2();

} // namespace

void fillGuardNoise(std::int32_t& counter, double* noise, std::int32_t n) {
    if (hasAvx2)
        fillGuardNoiseAvx2(counter, noise, n);
    else
        fillGuardNoiseInline(counter, noise, n);
}
#else
void fillGuardNoise(std::int32_t& counter, double* noise, std::int32_t n) {
    fillGuardNoiseInline(counter, noise, n);
}
#endif

} // namespace mellix::dsp
