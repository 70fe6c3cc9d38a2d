// The last steps of a tile of frames: output gain, dry/wet mix, dither and
// the store. With the generator's states stepped beforehand, nothing in here
// carries from one frame to the next, so the loop is written for the
// vectoriser (the dither is integer arithmetic on the bits in 64-bit lanes).
#pragma once

#include "block_coefficients.h"
#include "dither.h"

#include <cstdint>

namespace mellix::dsp {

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
        outLeft[j] = static_cast<Sample>(ditherWith<Sample>(l, t.ditherLeft[j]));
        outRight[j] = static_cast<Sample>(ditherWith<Sample>(r, t.ditherRight[j]));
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
