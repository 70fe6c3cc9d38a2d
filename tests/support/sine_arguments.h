// Arguments for checking a sine against another, bit for bit, in families
// that reach every branch of the stage sine's code and both sides of each
// of its bounds. Header-only and free of the test framework, so that the
// browser build's check module compiles it too.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace mellix::test::sine_arguments {

enum class Family { bounds, nearMultiples, everyExponent, chainRange, large, specials };
inline constexpr Family kFamilies[] = {Family::bounds,        Family::nearMultiples,
                                       Family::everyExponent, Family::chainRange,
                                       Family::large,         Family::specials};

inline const char* name(Family f) {
    switch (f) {
    case Family::bounds:
        return "bounds";
    case Family::nearMultiples:
        return "nearMultiples";
    case Family::everyExponent:
        return "everyExponent";
    case Family::chainRange:
        return "chainRange";
    case Family::large:
        return "large";
    case Family::specials:
        return "specials";
    }
    return "?";
}

// xorshift64*: the same arguments on every run and every machine.
class Random {
  public:
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545f4914f6cdd1du;
    }

  private:
    std::uint64_t state_ = 0x9e3779b97f4a7c15u;
};

inline double fromWords(std::uint32_t high, std::uint32_t low) {
    return std::bit_cast<double>((std::uint64_t{high} << 32) | low);
}

// The high words where the sine's code changes course: the identity bound,
// pi/4, 3pi/4, 5pi/4, 3pi/2, 7pi/4, 2pi, 9pi/4 and the end of the medium
// reduction.
inline constexpr std::uint32_t kBounds[] = {0x3e500000, 0x3fe921fb, 0x4002d97c,
                                            0x400f6a7a, 0x4012d97c, 0x4015fdbc,
                                            0x401921fb, 0x401c463b, 0x413921fb};

// Calls each(x) for every argument of the family; `scale` (1 by default)
// multiplies the random counts, so a quick check can run a tenth of them.
template <typename Each> void forEach(Family family, Each&& each, double scale = 1.0) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    Random random;
    const auto count = [scale](int n) { return static_cast<int>(n * scale); };
    const auto bothSigns = [&](double x) {
        each(x);
        each(-x);
    };
    switch (family) {
    case Family::bounds:
        for (const std::uint32_t bound : kBounds)
            for (std::uint32_t high = bound - 2; high <= bound + 2; ++high) {
                for (const std::uint32_t low : {0u, 1u, 0x7fffffffu, 0xfffffffeu, 0xffffffffu})
                    bothSigns(fromWords(high, low));
                for (int i = 0; i < count(20000); ++i)
                    bothSigns(fromWords(high, static_cast<std::uint32_t>(random.next())));
            }
        // Every exponent's high word ending in 921fb, where the short
        // reductions hand over to the medium one because of cancellation.
        for (std::uint32_t exponent = 0x3fe; exponent <= 0x413; ++exponent)
            for (int i = 0; i < count(20000); ++i)
                bothSigns(fromWords((exponent << 20) | 0x921fb,
                                    static_cast<std::uint32_t>(random.next())));
        break;
    case Family::nearMultiples: {
        // Next to multiples of pi/2, where the remainder cancels most and the
        // second and third rounds of the reduction run.
        constexpr double kHalfPi = 1.5707963267948966;
        const auto around = [&](double centre, int ulps) {
            double x = centre;
            for (int i = 0; i < ulps; ++i)
                x = std::nextafter(x, 0.0);
            for (int i = 0; i <= 2 * ulps; ++i, x = std::nextafter(x, kInfinity))
                bothSigns(x);
        };
        for (int k = 1; k <= count(70000); ++k)
            around(k * kHalfPi, 6);
        for (int i = 0; i < count(100000); ++i)
            around(static_cast<double>(random.next() % 700000 + 1) * kHalfPi, 3);
        break;
    }
    case Family::everyExponent:
        // Random finite doubles of every exponent from just under the
        // identity bound to just past the medium reduction's end.
        for (int i = 0; i < count(8000000); ++i) {
            const std::uint64_t r = random.next();
            const auto exponent = static_cast<std::uint64_t>(0x3e4 + (r >> 58) % (0x415 - 0x3e4));
            each(std::bit_cast<double>((r & 0x800fffffffffffffu) | (exponent << 52)));
        }
        break;
    case Family::chainRange:
        // What the chain gives: non-negative, mostly below a few dozen.
        for (int i = 0; i < count(8000000); ++i)
            each(static_cast<double>(random.next() >> 11) * 0x1p-53 * 64.0);
        break;
    case Family::large:
        // Past the medium reduction, through the large one: every exponent
        // up to the largest finite, with random mantissas, and next to large
        // multiples of pi/2.
        for (int i = 0; i < count(2000000); ++i) {
            const std::uint64_t r = random.next();
            const auto exponent = static_cast<std::uint64_t>(0x413 + (r >> 53) % (0x7ff - 0x413));
            each(std::bit_cast<double>((r & 0x800fffffffffffffu) | (exponent << 52)));
        }
        for (int i = 0; i < count(20000); ++i) {
            const double centre =
                std::ldexp(1.5707963267948966, 20 + static_cast<int>(random.next() % 1000));
            double x = centre;
            for (int u = 0; u < 4; ++u, x = std::nextafter(x, 0.0))
                bothSigns(x);
        }
        break;
    case Family::specials: {
        // Zeros, subnormals of every length, the largest finite, infinities,
        // NaNs with payloads, and random bit patterns.
        constexpr double kMax = std::numeric_limits<double>::max();
        for (const double x : {0.0, 0x1p-1074, 0x1p-1022, 0x1p-27, 1e300, kMax, kInfinity,
                               std::numeric_limits<double>::quiet_NaN()})
            bothSigns(x);
        for (int length = 1; length <= 52; ++length)
            bothSigns(
                std::bit_cast<double>((std::uint64_t{1} << (length - 1)) |
                                      (random.next() & ((std::uint64_t{1} << (length - 1)) - 1))));
        bothSigns(std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}));
        for (int i = 0; i < count(100000); ++i)
            each(std::bit_cast<double>(random.next()));
        break;
    }
    }
}

// Whether two sines agree on an argument: the same bits, or both NaN.
inline bool same(double a, double b) {
    return std::isnan(a) ? std::isnan(b)
                         : std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace mellix::test::sine_arguments
