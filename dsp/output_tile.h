// The last steps of a tile of frames: output gain, dry/wet mix, dither and
// the store. With the generator's states stepped beforehand, nothing in here
// carries from one frame to the next, so the loop is written for the
// vectoriser: the dither's exponent and power are integer arithmetic on the
// bits in 64-bit lanes, with selects and no branch.
#pragma once

#include "block_coefficients.h"
#include "dither.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace mellix::dsp {

// ditherWith<Sample>(y, stepped), lane-friendly: the same bits for every y.
//   - scale: the biased exponent of 2^(e + 62) is the sample's plus 63, held
//     at 2047 (infinity) from above; a zero, infinity or NaN gives 2^62
//     (biased 1085); a subnormal double takes its exponent from y * 2^64,
//     which is exact, and 2^(e + 62) then has biased exponent (that - 1).
//   - (double)s - 2147483647.0 is exact, and so is (s XOR 2^31) read as a
//     signed integer, plus 1.0: the two are equal, and the second converts in
//     one vector instruction.
template <typename Sample>
[[gnu::always_inline]] inline double ditherLane(double y, std::uint32_t stepped) {
    constexpr bool floatPath = sizeof(Sample) == sizeof(float);
    const double v = floatPath ? static_cast<double>(static_cast<float>(y)) : y;
    const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
    const auto mask = static_cast<std::int64_t>(kExponentMask);
    const std::int64_t biased = static_cast<std::int64_t>(b >> kMantissaBits) & mask;
    const std::int64_t special = kDitherExponentOffset + kExponentBias;
    std::int64_t field = std::min<std::int64_t>(biased + 63, mask);
    field = biased == mask ? special : field;
    if constexpr (!floatPath) {
        // A subnormal takes its exponent from y * 2^64, which is exact; a
        // zero, which scales to zero, takes 2^62.
        const std::int64_t scaled =
            static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(v * 0x1p64) >> kMantissaBits) &
            mask;
        const std::int64_t low = scaled == 0 ? special : scaled - 1;
        field = biased == 0 ? low : field;
    } else {
        field = biased == 0 ? special : field;
    }
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(field) << kMantissaBits);
    const double centred =
        static_cast<double>(static_cast<std::int32_t>(stepped ^ 0x80000000u)) + 1.0;
    return (scale * (centred * ditherScale<Sample>())) + y;
}

// One tile's samples after the chains, their dry samples and their stepped
// generator states (left then right per frame).
struct TileOutput {
    const double* wetLeft;
    const double* wetRight;
    const double* dryLeft;
    const double* dryRight;
    const std::uint32_t* ditherLeft;
    const std::uint32_t* ditherRight;
};

template <typename Sample, bool Mix>
[[gnu::always_inline]] inline void finishTileLoop(const TileOutput& t, const BlockCoefficients& k,
                                                  Sample* outLeft, Sample* outRight,
                                                  std::int32_t n) {
    for (std::int32_t j = 0; j < n; ++j) {
        // At an output gain of 1 the product is the sample itself: it is
        // never a signalling NaN, so x * 1.0 is x.
        double l = t.wetLeft[j] * k.outputGain;
        double r = t.wetRight[j] * k.outputGain;
        if constexpr (Mix) {
            l = (l * k.wet) + ((1.0 - k.wet) * t.dryLeft[j]);
            r = (r * k.wet) + ((1.0 - k.wet) * t.dryRight[j]);
        }
        outLeft[j] = static_cast<Sample>(ditherLane<Sample>(l, t.ditherLeft[j]));
        outRight[j] = static_cast<Sample>(ditherLane<Sample>(r, t.ditherRight[j]));
    }
}

// The mix only where wet is not exactly 1: (x * 1) + (0 * dry) would turn an
// infinite dry sample into NaN.
template <typename Sample>
[[gnu::always_inline]] inline void finishTileInline(const TileOutput& t, const BlockCoefficients& k,
                                                    Sample* outLeft, Sample* outRight,
                                                    std::int32_t n) {
    if (k.wet != 1.0)
        finishTileLoop<Sample, true>(t, k, outLeft, outRight, n);
    else
        finishTileLoop<Sample, false>(t, k, outLeft, outRight, n);
}

// finishTileInline built for the processor's widest vectors (AVX2 on x86),
// chosen when the library loads; and the baseline build, for the test that
// compares both.
template <typename Sample>
void finishTile(const TileOutput& t, const BlockCoefficients& k, Sample* outLeft, Sample* outRight,
                std::int32_t n);
template <typename Sample>
void finishTileBaseline(const TileOutput& t, const BlockCoefficients& k, Sample* outLeft,
                        Sample* outRight, std::int32_t n);

} // namespace mellix::dsp
