// One block of stereo audio through the whole signal path: guard, two
// five-stage chains, output gain, dry/wet mix, dither. Float and double
// blocks share the same state and differ only in the sample type.
#pragma once

#include "block_coefficients.h"
#include "denormal_guard.h"
#include "dither.h"
#include "gain_stage.h"
#include "guard_noise.h"

#include <array>
#include <cstdint>

namespace mellix::dsp {

inline constexpr int kStagesPerChannel = 5;

struct ProcessorState {
    std::uint32_t ditherState = kDitherSeed;
    std::array<GainStage, kStagesPerChannel> left{};
    std::array<GainStage, kStagesPerChannel> right{};
};

inline double runChain(std::array<GainStage, kStagesPerChannel>& chain, double x,
                       const BlockCoefficients& k) {
    for (GainStage& stage : chain)
        x = stageStep(stage, x, k);
    return x;
}

// Processes `frames` frames (nothing when frames <= 0). The outputs may be the
// input arrays themselves: both inputs of a frame are read before either
// output is written. The counters are the processing path's shared pair.
//
// State in the loop:
//   chains      local copies of the ten stages, written back at the end
//   dither      the instance's xorshift state
//   countL/R    the guard counters, stepping through the block's claimed range
template <typename Sample>
void processBlock(ProcessorState& state, const Sample* inLeft, const Sample* inRight,
                  Sample* outLeft, Sample* outRight, std::int32_t frames,
                  const BlockCoefficients& k, NoiseCounterPair& counters) {
    if (frames <= 0)
        return;
    std::int32_t countL = reserveCounterSteps(counters.left, frames);
    std::int32_t countR = reserveCounterSteps(counters.right, frames);
    auto left = state.left;
    auto right = state.right;
    std::uint32_t dither = state.ditherState;
    for (std::int32_t i = 0; i < frames; ++i) {
        double l = guardInput(static_cast<double>(inLeft[i]), stepGuardNoise(countL));
        double r = guardInput(static_cast<double>(inRight[i]), stepGuardNoise(countR));
        const double dryL = l;
        const double dryR = r;
        l = runChain(left, l, k);
        r = runChain(right, r, k);
        if (k.outputGain != 1.0) {
            l *= k.outputGain;
            r *= k.outputGain;
        }
        if (k.wet != 1.0) {
            l = (l * k.wet) + ((1.0 - k.wet) * dryL);
            r = (r * k.wet) + ((1.0 - k.wet) * dryR);
        }
        l = ditherOutput<Sample>(l, dither);
        r = ditherOutput<Sample>(r, dither);
        outLeft[i] = static_cast<Sample>(l);
        outRight[i] = static_cast<Sample>(r);
    }
    state.left = left;
    state.right = right;
    state.ditherState = dither;
}

} // namespace mellix::dsp
