// The dither's exponent arithmetic on the bits of a double: the exponent
// frexp reports and the power of two pow(2, k) returns, without the library
// calls. Tests compare both with the library over every exponent class.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace mellix::dsp {

inline constexpr int kMantissaBits = 52;
inline constexpr int kExponentBias = 1023;
inline constexpr std::uint64_t kExponentMask = 0x7ff;

inline int biasedExponent(double x) {
    return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> kMantissaBits) & kExponentMask);
}

// The exponent e of frexp: x = m * 2^e with 0.5 <= |m| < 1; 0 for a zero,
// and 0 for an infinity or a NaN, as the C library reports them.
inline int frexpExponent(double x) {
    int biased = biasedExponent(x);
    if (biased == 0) {
        if (x == 0.0)
            return 0;
        // Subnormal: scaling by 2^64 is exact and makes it normal.
        biased = biasedExponent(x * 0x1p64) - 64;
    } else if (biased == static_cast<int>(kExponentMask)) {
        return 0;
    }
    return biased - (kExponentBias - 1);
}

// frexpExponent for a value that is a widened float: never subnormal as a
// double, so no scaling branch.
inline int frexpExponentOfWidenedFloat(double x) {
    const int biased = biasedExponent(x);
    const bool special = biased == 0 || biased == static_cast<int>(kExponentMask);
    return special ? 0 : biased - (kExponentBias - 1);
}

// 2^k exactly as pow(2.0, k) rounds it: infinity above the largest double,
// subnormal powers below the smallest normal, zero below the smallest
// subnormal (2^-1075 is a tie and rounds to the even zero).
inline double powerOfTwo(int k) {
    if (k > kExponentBias)
        return std::numeric_limits<double>::infinity();
    if (k >= 1 - kExponentBias)
        return std::bit_cast<double>(static_cast<std::uint64_t>(k + kExponentBias)
                                     << kMantissaBits);
    if (k >= 1 - kExponentBias - kMantissaBits)
        return std::bit_cast<double>(std::uint64_t{1} << (k - (1 - kExponentBias - kMantissaBits)));
    return 0.0;
}

// powerOfTwo for k >= -1022, where no power is subnormal: one select for
// overflow instead of three branches.
inline double powerOfTwoFromSmallestNormal(int k) {
    const double normal =
        std::bit_cast<double>(static_cast<std::uint64_t>(k + kExponentBias) << kMantissaBits);
    return k > kExponentBias ? std::numeric_limits<double>::infinity() : normal;
}

} // namespace mellix::dsp
