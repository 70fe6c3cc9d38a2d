// The output dither: a xorshift generator's offset, scaled to the result's
// binary exponent, just under one unit in the last place of the output type.
#pragma once

#include "exact_exponent.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace mellix::dsp {

inline constexpr std::uint32_t kDitherSeed = 17;
inline constexpr double kDitherCentre = 2147483647.0; // 2^31 - 1, not 2^31
inline constexpr double kDitherScaleFloat = 5.5e-36;
inline constexpr double kDitherScaleDouble = 1.1e-44;
inline constexpr int kDitherExponentOffset = 62;

constexpr std::uint32_t xorshiftStep(std::uint32_t s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// The binary exponent as frexp gives it, taken from the value the output
// format will hold: the result rounded to float in the float path.
template <typename Sample> inline int ditherExponent(double y) {
    if constexpr (sizeof(Sample) == sizeof(float))
        return frexpExponentOfWidenedFloat(static_cast<double>(static_cast<float>(y)));
    else
        return frexpExponent(y);
}

template <typename Sample> constexpr double ditherScale() {
    return sizeof(Sample) == sizeof(float) ? kDitherScaleFloat : kDitherScaleDouble;
}

// 2^(e + 62) as pow(2.0, e + 62) gives it. The smallest exponent a double
// has is -1073, so the power is never subnormal.
inline double ditherPower(int exponent) {
    return powerOfTwoFromSmallestNormal(exponent + kDitherExponentOffset);
}

// ditherPower(ditherExponent<Sample>(y)) in integer arithmetic on the bits,
// with no branch that depends on the sample except for subnormal doubles:
// zeros, which silence and the guard's zero-noise frames produce at random,
// would otherwise cost a mispredicted branch each. The power's biased
// exponent is the sample's plus 63; a zero, an infinity or a NaN (frexp
// exponent 0) gives 2^62; above the largest double it saturates to the
// biased exponent 2047, which with a zero mantissa is infinity.
template <typename Sample> inline double ditherScaleOf(double y) {
    const double v =
        sizeof(Sample) == sizeof(float) ? static_cast<double>(static_cast<float>(y)) : y;
    const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
    if constexpr (sizeof(Sample) != sizeof(float)) {
        // Subnormal (a widened float never is one).
        if ((b << 1) - 1 < (std::uint64_t{1} << (kMantissaBits + 1)) - 1) [[unlikely]]
            return ditherPower(frexpExponent(v));
    }
    const int biased = static_cast<int>((b >> kMantissaBits) & kExponentMask);
    const int special = ((biased + 1) & static_cast<int>(kExponentMask)) <= 1 ? 1 : 0;
    const int normal = std::min(biased + 63, static_cast<int>(kExponentMask));
    const int field = normal + special * ((kDitherExponentOffset + kExponentBias) - normal);
    return std::bit_cast<double>(static_cast<std::uint64_t>(field) << kMantissaBits);
}

// Dithers one result for the output type Sample with a generator state
// already stepped for it.
template <typename Sample> inline double ditherWith(double y, std::uint32_t stepped) {
    const double offset = ditherScaleOf<Sample>(y) *
                          ((static_cast<double>(stepped) - kDitherCentre) * ditherScale<Sample>());
    return offset + y;
}

// Dithers one result for the output type Sample and steps the generator.
template <typename Sample> inline double ditherOutput(double y, std::uint32_t& state) {
    state = xorshiftStep(state);
    return ditherWith<Sample>(y, state);
}

} // namespace mellix::dsp
