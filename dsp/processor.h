// One block of stereo audio through the whole signal path: guard, two
// five-stage chains, output gain, dry/wet mix, dither. Float and double
// blocks share the same state and differ only in the sample type.
#pragma once

#include "block_coefficients.h"
#include "denormal_guard.h"
#include "dither.h"
#include "frozen_chain.h"
#include "gain_stage.h"
#include "guard_noise.h"

#include <algorithm>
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

// The guard noise is computed this many frames ahead, into the stack.
inline constexpr std::int32_t kNoiseChunk = 256;

// Output gain, dry/wet mix, dither and the store of one frame.
template <typename Sample>
inline void finishFrame(double l, double r, double dryL, double dryR, const BlockCoefficients& k,
                        std::uint32_t& dither, Sample* outLeft, Sample* outRight) {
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
    *outLeft = static_cast<Sample>(l);
    *outRight = static_cast<Sample>(r);
}

// Processes `frames` frames (nothing when frames <= 0). The outputs may be the
// input arrays themselves: both inputs of a frame are read before either
// output is written. The counters are the processing path's shared pair.
//
// State in the loop:
//   left/right  local copies of the ten stages, written back at the end
//   frozen      no gain can move this block (strength 0): fixed multiplies
//   dither      the instance's xorshift state
//   countL/R    the guard counters, stepping through the block's claimed range
//   noiseL/R    the guard noise of the next kNoiseChunk frames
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
    const bool frozen = gainsFrozen(k, left, right);
    FrozenChain<kStagesPerChannel> frozenLeft(left);
    FrozenChain<kStagesPerChannel> frozenRight(right);
    double noiseL[kNoiseChunk];
    double noiseR[kNoiseChunk];
    for (std::int32_t start = 0; start < frames; start += kNoiseChunk) {
        const std::int32_t n = std::min(kNoiseChunk, frames - start);
        fillGuardNoise(countL, noiseL, n);
        fillGuardNoise(countR, noiseR, n);
        for (std::int32_t j = 0; j < n; ++j) {
            const std::int32_t i = start + j;
            const double dryL = guardInput(static_cast<double>(inLeft[i]), noiseL[j]);
            const double dryR = guardInput(static_cast<double>(inRight[i]), noiseR[j]);
            double l = dryL;
            double r = dryR;
            if (frozen) {
                frozenLeft.remember(dryL);
                frozenRight.remember(dryR);
                l = frozenLeft.run(l);
                r = frozenRight.run(r);
            } else {
                // The channels are independent: interleaved, one channel's
                // stage overlaps the other's.
                for (int s = 0; s < kStagesPerChannel; ++s) {
                    l = stageStep(left[static_cast<std::size_t>(s)], l, k);
                    r = stageStep(right[static_cast<std::size_t>(s)], r, k);
                }
            }
            finishFrame<Sample>(l, r, dryL, dryR, k, dither, &outLeft[i], &outRight[i]);
        }
    }
    if (frozen) {
        frozenLeft.storeLastSamples(left);
        frozenRight.storeLastSamples(right);
    }
    state.left = left;
    state.right = right;
    state.ditherState = dither;
}

// The guard and the dither alone, frame by frame as processBlock runs them:
// what the signal path costs beside its chains.
template <typename Sample>
void guardAndDitherBlock(std::uint32_t& ditherState, const Sample* inLeft, const Sample* inRight,
                         Sample* outLeft, Sample* outRight, std::int32_t frames,
                         NoiseCounterPair& counters) {
    if (frames <= 0)
        return;
    std::int32_t countL = reserveCounterSteps(counters.left, frames);
    std::int32_t countR = reserveCounterSteps(counters.right, frames);
    std::uint32_t dither = ditherState;
    double noiseL[kNoiseChunk];
    double noiseR[kNoiseChunk];
    for (std::int32_t start = 0; start < frames; start += kNoiseChunk) {
        const std::int32_t n = std::min(kNoiseChunk, frames - start);
        fillGuardNoise(countL, noiseL, n);
        fillGuardNoise(countR, noiseR, n);
        for (std::int32_t j = 0; j < n; ++j) {
            const std::int32_t i = start + j;
            const double l = guardInput(static_cast<double>(inLeft[i]), noiseL[j]);
            const double r = guardInput(static_cast<double>(inRight[i]), noiseR[j]);
            outLeft[i] = static_cast<Sample>(ditherOutput<Sample>(l, dither));
            outRight[i] = static_cast<Sample>(ditherOutput<Sample>(r, dither));
        }
    }
    ditherState = dither;
}

} // namespace mellix::dsp
