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
#include "output_tile.h"
#include "stage_tile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace mellix::dsp {

inline constexpr int kStagesPerChannel = 5;

struct ProcessorState {
    std::uint32_t ditherState = kDitherSeed;
    std::array<GainStage, kStagesPerChannel> left{};
    std::array<GainStage, kStagesPerChannel> right{};
};

// Every gain within [0, 1] (a negative zero included), none NaN: then so is
// every gain the block stores or applies.
inline bool gainsWithinUnit(const std::array<GainStage, kStagesPerChannel>& chain) {
    for (const GainStage& stage : chain)
        if (!(stage.gain >= 0.0 && stage.gain <= 1.0))
            return false;
    return true;
}

// Whether x[0..n) are all finite; one test per tile, not per frame.
inline bool allFinite(const double* x, std::int32_t n) {
    bool finite = true;
    for (std::int32_t j = 0; j < n; ++j)
        finite = finite & std::isfinite(x[j]);
    return finite;
}

// Whether two channels overlap other than by being the same array. Then a
// frame may read what an earlier frame wrote, or overwrite it out of order,
// so tiles (which read a tile's inputs before writing its outputs, and write
// its left outputs in runs) shrink to one frame.
template <typename Sample>
bool overlapsShifted(const Sample* out, const Sample* in, std::int32_t frames) {
    const auto o = reinterpret_cast<std::uintptr_t>(out);
    const auto i = reinterpret_cast<std::uintptr_t>(in);
    const auto bytes = static_cast<std::uintptr_t>(frames) * sizeof(Sample);
    return o != i && o < i + bytes && i < o + bytes;
}

// The tile loop of a block. Per tile: the guard noise and the guarded
// inputs (`guarded` sees them), then the chains over the tile (`chain`,
// from the dry samples into the wet ones), the generator's two steps per
// frame, then the output steps. Tiles shrink to one
// frame where channels overlap shifted, so that every frame reads and writes
// exactly what it would frame by frame.
//
// State in the loop:
//   countL/R    the guard counters, stepping through the block's claimed range
//   dither      the instance's xorshift state
//   dryL/R      a tile's guard noise, then its guarded inputs (the dry samples)
//   wetL/R      a tile's samples after the chains
//   ditherL/R   a tile's generator states, stepped left then right per frame
template <typename Sample, typename Guarded, typename Chain>
void runTiles(const Sample* inLeft, const Sample* inRight, Sample* outLeft, Sample* outRight,
              std::int32_t frames, const BlockCoefficients& k, std::int32_t& countL,
              std::int32_t& countR, std::uint32_t& dither, Guarded&& guarded, Chain&& chain) {
    const bool shifted =
        overlapsShifted(outLeft, inLeft, frames) || overlapsShifted(outLeft, inRight, frames) ||
        overlapsShifted(outRight, inLeft, frames) || overlapsShifted(outRight, inRight, frames) ||
        overlapsShifted(outLeft, outRight, frames);
    const std::int32_t tile = shifted ? 1 : kTileFrames;
    double dryL[kTileFrames];
    double dryR[kTileFrames];
    double wetL[kTileFrames];
    double wetR[kTileFrames];
    std::uint32_t ditherL[kTileFrames];
    std::uint32_t ditherR[kTileFrames];
    for (std::int32_t start = 0; start < frames; start += tile) {
        const std::int32_t n = std::min(tile, frames - start);
        fillGuardNoise(countL, dryL, n);
        fillGuardNoise(countR, dryR, n);
        for (std::int32_t j = 0; j < n; ++j) {
            dryL[j] = guardInput(static_cast<double>(inLeft[start + j]), dryL[j]);
            dryR[j] = guardInput(static_cast<double>(inRight[start + j]), dryR[j]);
        }
        guarded(dryL, dryR, n);
        chain(dryL, dryR, wetL, wetR, n);
        for (std::int32_t j = 0; j < n; ++j) {
            dither = xorshiftStep(dither);
            ditherL[j] = dither;
            dither = xorshiftStep(dither);
            ditherR[j] = dither;
        }
        finishTile<Sample>({wetL, wetR, dryL, dryR, ditherL, ditherR}, k, outLeft + start,
                           outRight + start, n);
    }
}

// Processes `frames` frames (nothing when frames <= 0). The outputs may be the
// input arrays themselves: both inputs of a frame are read before either
// output is written. The counters are the processing path's shared pair.
//
// State:
//   left/right  local copies of the ten stages, written back at the end
//   frozen      no gain can move this block (strength 0): fixed multiplies
//   inRange     every gain within [0, 1]: finite samples stay finite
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
    const bool inRange = gainsWithinUnit(left) && gainsWithinUnit(right);
    // One loop per kind of chain, so that the frame loop holds no test of it.
    if (frozen) {
        FrozenChain<kStagesPerChannel> frozenLeft(left);
        FrozenChain<kStagesPerChannel> frozenRight(right);
        runTiles(
            inLeft, inRight, outLeft, outRight, frames, k, countL, countR, dither,
            [&](const double* l, const double* r, std::int32_t n) {
                frozenLeft.remember(l, n);
                frozenRight.remember(r, n);
            },
            [&](const double* dryL, const double* dryR, double* wetL, double* wetR,
                std::int32_t n) {
                for (std::int32_t j = 0; j < n; ++j) {
                    wetL[j] = frozenLeft.run(dryL[j]);
                    wetR[j] = frozenRight.run(dryR[j]);
                }
            });
        frozenLeft.storeLastSamples(left);
        frozenRight.storeLastSamples(right);
    } else {
        // With every gain within [0, 1] a finite sample stays finite through
        // the chain, so in a tile of finite inputs the stages need no test
        // of it.
        bool finiteTile = false;
        runTiles(
            inLeft, inRight, outLeft, outRight, frames, k, countL, countR, dither,
            [&](const double* l, const double* r, std::int32_t n) {
                finiteTile = inRange && allFinite(l, n) && allFinite(r, n);
            },
            [&](const double* dryL, const double* dryR, double* wetL, double* wetR,
                std::int32_t n) {
                std::copy(dryL, dryL + n, wetL);
                std::copy(dryR, dryR + n, wetR);
                if (finiteTile)
                    chainTile<true>(left, right, wetL, wetR, n, k);
                else
                    chainTile<false>(left, right, wetL, wetR, n, k);
            });
    }
    state.left = left;
    state.right = right;
    state.ditherState = dither;
}

// The guard and the dither alone, in processBlock's tiles with no chain, no
// output gain and no mix: what the signal path costs beside its chains.
template <typename Sample>
void guardAndDitherBlock(std::uint32_t& ditherState, const Sample* inLeft, const Sample* inRight,
                         Sample* outLeft, Sample* outRight, std::int32_t frames,
                         NoiseCounterPair& counters) {
    if (frames <= 0)
        return;
    std::int32_t countL = reserveCounterSteps(counters.left, frames);
    std::int32_t countR = reserveCounterSteps(counters.right, frames);
    BlockCoefficients k{};
    k.outputGain = 1.0;
    k.wet = 1.0;
    runTiles(
        inLeft, inRight, outLeft, outRight, frames, k, countL, countR, ditherState,
        [](const double*, const double*, std::int32_t) {},
        [](const double* dryL, const double* dryR, double* wetL, double* wetR, std::int32_t n) {
            std::copy(dryL, dryL + n, wetL);
            std::copy(dryR, dryR + n, wetR);
        });
}

} // namespace mellix::dsp
