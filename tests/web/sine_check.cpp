// Built into a test-only WebAssembly module: the signal path's inline sine
// against the module's C library sine, bit for bit, on arguments that reach
// every branch of the library's code and both sides of each of its bounds.
// mellix_sine_check(part) runs one family of arguments and returns how many
// differ; mellix_sine_checked() how many it tried, mellix_sine_first() the
// first that differed (NaN when none).
#include "dsp/inline_musl_sine.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#define MELLIX_CHECK_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::uint64_t tried = 0;
std::uint64_t differing = 0;
double first = std::numeric_limits<double>::quiet_NaN();

// The library's sin behind a call the compiler cannot see through.
double (*volatile librarySin)(double) = [](double x) { return std::sin(x); };

void check(double x) {
    const double expected = librarySin(x);
    const double actual = mellix::dsp::musl::sin(x);
    ++tried;
    const bool same = std::isnan(expected) ? std::isnan(actual)
                                           : std::bit_cast<std::uint64_t>(expected) ==
                                                 std::bit_cast<std::uint64_t>(actual);
    if (!same && differing++ == 0)
        first = x;
}

void checkBothSigns(double x) {
    check(x);
    check(-x);
}

std::uint64_t state = 0x9e3779b97f4a7c15u;
std::uint64_t random64() { // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1du;
}

double fromWords(std::uint32_t high, std::uint32_t low) {
    return std::bit_cast<double>((std::uint64_t{high} << 32) | low);
}

// The high words where the library's code changes course: the identity
// bound, pi/4, 3pi/4, 5pi/4, 3pi/2, 7pi/4, 2pi, 9pi/4 and the end of the
// medium reduction.
constexpr std::uint32_t kBounds[] = {0x3e500000, 0x3fe921fb, 0x4002d97c, 0x400f6a7a, 0x4012d97c,
                                     0x4015fdbc, 0x401921fb, 0x401c463b, 0x413921fb};

void bounds() {
    for (const std::uint32_t bound : kBounds)
        for (std::uint32_t high = bound - 2; high <= bound + 2; ++high) {
            for (const std::uint32_t low : {0u, 1u, 0x7fffffffu, 0xfffffffeu, 0xffffffffu})
                checkBothSigns(fromWords(high, low));
            for (int i = 0; i < 20000; ++i)
                checkBothSigns(fromWords(high, static_cast<std::uint32_t>(random64())));
        }
    // Every exponent's high word ending in 921fb, where the short reductions
    // hand over to the medium one because of cancellation.
    for (std::uint32_t exponent = 0x3fe; exponent <= 0x413; ++exponent)
        for (int i = 0; i < 20000; ++i)
            checkBothSigns(
                fromWords((exponent << 20) | 0x921fb, static_cast<std::uint32_t>(random64())));
}

// Arguments next to multiples of pi/2, where the remainder cancels most and
// the second and third rounds of the reduction run.
void nearMultiples() {
    constexpr double kHalfPi = 1.5707963267948966;
    const auto around = [](double centre, int ulps) {
        double x = centre;
        for (int i = 0; i < ulps; ++i)
            x = std::nextafter(x, 0.0);
        for (int i = 0; i <= 2 * ulps; ++i, x = std::nextafter(x, kInfinity))
            checkBothSigns(x);
    };
    for (int k = 1; k <= 70000; ++k)
        around(k * kHalfPi, 6);
    for (int i = 0; i < 100000; ++i)
        around(static_cast<double>(random64() % 700000 + 1) * kHalfPi, 3);
}

// Random finite doubles of every exponent from just under the identity bound
// to just past the medium reduction's end.
void everyExponent() {
    for (int i = 0; i < 8000000; ++i) {
        const std::uint64_t r = random64();
        const auto exponent = static_cast<std::uint64_t>(0x3e4 + (r >> 58) % (0x415 - 0x3e4));
        check(std::bit_cast<double>((r & 0x800fffffffffffffu) | (exponent << 52)));
    }
}

// The arguments the chain gives: non-negative, mostly below a few dozen.
void chainRange() {
    for (int i = 0; i < 8000000; ++i)
        check(static_cast<double>(random64() >> 11) * 0x1p-53 * 64.0);
}

// Zeros, subnormals, the largest finite, infinities, NaNs: the library's own.
void specials() {
    constexpr double kMax = std::numeric_limits<double>::max();
    for (const double x : {0.0, 0x1p-1074, 0x1p-1022, 0x1p-27, 1e300, kMax, kInfinity,
                           std::numeric_limits<double>::quiet_NaN()})
        checkBothSigns(x);
    for (int i = 0; i < 100000; ++i)
        check(std::bit_cast<double>(random64()));
}

} // namespace

MELLIX_CHECK_EXPORT std::int32_t mellix_sine_check(std::int32_t part) {
    tried = 0;
    differing = 0;
    first = std::numeric_limits<double>::quiet_NaN();
    switch (part) {
    case 0:
        bounds();
        break;
    case 1:
        nearMultiples();
        break;
    case 2:
        everyExponent();
        break;
    case 3:
        chainRange();
        break;
    case 4:
        specials();
        break;
    default:
        return -1;
    }
    return static_cast<std::int32_t>(differing);
}

MELLIX_CHECK_EXPORT double mellix_sine_checked() {
    return static_cast<double>(tried);
}

MELLIX_CHECK_EXPORT double mellix_sine_first() {
    return first;
}
