// The output dither: a xorshift generator's offset, scaled to the result's
// binary exponent, just under one unit in the last place of the output type.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace mellix::dsp {

inline constexpr std::uint32_t kDitherSeed = 17;
inline constexpr double kDitherCentre = 2147483647.0; // 2^31 - 1, not 2^31
inline constexpr double kDitherScaleFloat = 5.5e-36;
inline constexpr double kDitherScaleDouble = 1.1e-44;
inline constexpr int kDitherExponentOffset = 62;

// The fields of a double.
inline constexpr int kMantissaBits = 52;
inline constexpr int kExponentBias = 1023;
inline constexpr std::uint64_t kExponentMask = 0x7ff;

constexpr std::uint32_t xorshiftStep(std::uint32_t s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

template <typename Sample> constexpr double ditherScale() {
    return sizeof(Sample) == sizeof(float) ? kDitherScaleFloat : kDitherScaleDouble;
}

// Dithers one result for the output type Sample with a generator state
// already stepped for it: offset 2^(e + 62) * ((s - (2^31 - 1)) * K) added to
// y, e the exponent frexp gives for the value the output holds (y rounded to
// float in the float path). Computed on the bits, with selects and no branch,
// so that a loop over frames vectorises; a test holds it to frexp and pow for
// every class of y.
//   - scale: the biased exponent of 2^(e + 62) is the sample's plus 63, held
//     at 2047 (infinity) from above; a zero, infinity or NaN (frexp gives 0)
//     has 2^62 (biased 1085); a subnormal double takes its exponent from
//     y * 2^64, which is exact, and 2^(e + 62) then has biased exponent
//     (that - 1). No power is subnormal: e is at least -1073.
//   - (double)s - 2147483647.0 is exact, and so is (s XOR 2^31) read as a
//     signed integer, plus 1.0: the two are equal, and the second converts in
//     one vector instruction.
template <typename Sample>
[[gnu::always_inline]] inline double ditherWith(double y, std::uint32_t stepped) {
    constexpr bool floatPath = sizeof(Sample) == sizeof(float);
    const double v = floatPath ? static_cast<double>(static_cast<float>(y)) : y;
    const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
    const auto mask = static_cast<std::int64_t>(kExponentMask);
    const std::int64_t biased = static_cast<std::int64_t>(b >> kMantissaBits) & mask;
    const std::int64_t special = kDitherExponentOffset + kExponentBias;
    std::int64_t field = std::min<std::int64_t>(biased + 63, mask);
    field = biased == mask ? special : field;
    if constexpr (!floatPath) {
        // A zero scales to zero and takes 2^62 too.
        const std::int64_t scaled =
            static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(v * 0x1p64) >> kMantissaBits) &
            mask;
        const std::int64_t low = scaled == 0 ? special : scaled - 1;
        field = biased == 0 ? low : field;
    } else {
        // A widened float is never subnormal: biased 0 is a zero.
        field = biased == 0 ? special : field;
    }
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(field) << kMantissaBits);
    const double centred =
        static_cast<double>(static_cast<std::int32_t>(stepped ^ 0x80000000u)) + 1.0;
    return (scale * (centred * ditherScale<Sample>())) + y;
}

// Dithers one result for the output type Sample and steps the generator.
template <typename Sample> inline double ditherOutput(double y, std::uint32_t& state) {
    state = xorshiftStep(state);
    return ditherWith<Sample>(y, state);
}

} // namespace mellix::dsp
