// The output dither: a xorshift generator's offset, scaled to the result's
// binary exponent, just under one unit in the last place of the output type.
#pragma once

#include "exact_exponent.h"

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

// Dithers one result for the output type Sample and steps the generator.
template <typename Sample> inline double ditherOutput(double y, std::uint32_t& state) {
    const int exponent = ditherExponent<Sample>(y);
    state = xorshiftStep(state);
    const double offset =
        ditherPower(exponent) * ((static_cast<double>(state) - kDitherCentre) * ditherScale<Sample>());
    return offset + y;
}

} // namespace mellix::dsp
