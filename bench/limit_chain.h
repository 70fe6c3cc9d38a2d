// The cost floor every benchmark is measured against: each channel's five
// sine-driven gain stages and nothing else (no guard, no dither, no mix),
// computed as the plug-in computes them, stage by stage over tiles with the
// sines in vector lanes.
#pragma once

#include "dsp/block_coefficients.h"
#include "dsp/gain_stage.h"
#include "dsp/stage_tile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace mellix::bench {

struct LimitChains {
    std::array<dsp::GainStage, 5> left{};
    std::array<dsp::GainStage, 5> right{};
};

inline void limitBlock(LimitChains& chains, const double* inLeft, const double* inRight,
                       double* outLeft, double* outRight, std::size_t frames,
                       const dsp::BlockCoefficients& k) {
    for (std::size_t start = 0; start < frames; start += dsp::kTileFrames) {
        const auto n =
            static_cast<std::int32_t>(std::min<std::size_t>(dsp::kTileFrames, frames - start));
        std::copy(inLeft + start, inLeft + start + n, outLeft + start);
        std::copy(inRight + start, inRight + start + n, outRight + start);
        dsp::chainTile<true>(chains.left, chains.right, outLeft + start, outRight + start, n, k);
    }
}

} // namespace mellix::bench
