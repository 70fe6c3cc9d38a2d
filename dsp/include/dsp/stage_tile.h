// The chain over a tile of frames, stage by stage: stage 1 of both channels
// over the whole tile, then stage 2 over its output, and so on. Within a
// stage the slews, and so the sines, of different frames are independent
// (they depend on the stage's input alone), so they are computed for the
// whole tile at once, in vector lanes; only the gain recursion runs frame by
// frame. Each stage performs exactly the operations it performs frame by
// frame, in the same order, so the bits are those of the frame loop.
#pragma once

#include "block_coefficients.h"
#include "gain_stage.h"
#include "stage_sine.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace mellix::dsp {

// Frames are processed in tiles of up to this many.
inline constexpr std::int32_t kTileFrames = 128;

// The sine arguments of one stage over x[0..n): slew times the scale. A
// non-finite sample is never remembered, so the next slew is measured from
// the last finite one; in a tile known to be finite every sample is.
template <bool Finite>
[[gnu::always_inline]] inline void slewArguments(GainStage& stage, const double* x,
                                                 double* arguments, std::int32_t n,
                                                 const BlockCoefficients& k) {
    if constexpr (Finite) {
        arguments[0] = std::fabs(x[0] - stage.lastSample) * k.slewScale;
        for (std::int32_t j = 1; j < n; ++j)
            arguments[j] = std::fabs(x[j] - x[j - 1]) * k.slewScale;
        stage.lastSample = x[n - 1];
    } else {
        double last = stage.lastSample;
        for (std::int32_t j = 0; j < n; ++j) {
            arguments[j] = std::fabs(x[j] - last) * k.slewScale;
            last = std::isfinite(x[j]) ? x[j] : last;
        }
        stage.lastSample = last;
    }
}

// One stage of each channel over left[0..n) and right[0..n) (n >= 1), in
// place. `scratch` holds 2 * n doubles.
template <bool Finite>
[[gnu::always_inline]] inline void stageTile(GainStage& leftStage, GainStage& rightStage,
                                             double* left, double* right, std::int32_t n,
                                             const BlockCoefficients& k, double* scratch) {
    slewArguments<Finite>(leftStage, left, scratch, n, k);
    slewArguments<Finite>(rightStage, right, scratch + n, n, k);
    stageSines(scratch, scratch, 2 * n);
    for (std::int32_t j = 0; j < 2 * n; ++j)
        scratch[j] = updatePull(scratch[j], k);
    // The two channels' recursions interleaved, so one overlaps the other;
    // the stages are local copies, so their gains stay in registers (the
    // samples' stores could otherwise alias them).
    GainStage l = leftStage;
    GainStage r = rightStage;
    const double keep = k.followKeep;
    for (std::int32_t j = 0; j < n; ++j) {
        left[j] = applyUpdate(l, left[j], scratch[j] + (keep * l.gain));
        right[j] = applyUpdate(r, right[j], scratch[n + j] + (keep * r.gain));
    }
    leftStage.gain = l.gain;
    rightStage.gain = r.gain;
}

// Both five-stage chains over a tile, in place.
template <bool Finite, std::size_t Stages>
inline void chainTile(std::array<GainStage, Stages>& leftStages,
                      std::array<GainStage, Stages>& rightStages, double* left, double* right,
                      std::int32_t n, const BlockCoefficients& k) {
    double scratch[2 * kTileFrames];
    for (std::size_t s = 0; s < Stages; ++s)
        stageTile<Finite>(leftStages[s], rightStages[s], left, right, n, k, scratch);
}

} // namespace mellix::dsp
