// The chain when no stage's gain can move: followRate 0 and followKeep 1
// (strength 0). Every update is then (1 - sin(...)) * 0 + 1 * gain, which is
// the gain itself for any finite sine and NaN (dropped, so again the gain)
// otherwise, as long as the gain is within [+0, 1]. Each stage is a fixed
// multiply, and no sine is evaluated.
#pragma once

#include "block_coefficients.h"
#include "gain_stage.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace mellix::dsp {

template <std::size_t Stages>
bool gainsFrozen(const BlockCoefficients& k, const std::array<GainStage, Stages>& left,
                 const std::array<GainStage, Stages>& right) {
    if (!(k.followRate == 0.0 && k.followKeep == 1.0))
        return false;
    for (const auto* chain : {&left, &right})
        for (const GainStage& stage : *chain)
            if (std::signbit(stage.gain) || !(stage.gain <= 1.0))
                return false;
    return true;
}

// One channel's frozen chain: its five fixed gains.
template <std::size_t Stages> struct FrozenChain {
    std::array<double, Stages> gain;
    bool identity = true; // every gain exactly 1
    // The last finite guarded input of the block, and whether there was one.
    double lastFinite = 0.0;
    bool sawFinite = false;

    explicit FrozenChain(const std::array<GainStage, Stages>& stages) {
        for (std::size_t s = 0; s < Stages; ++s) {
            gain[s] = stages[s].gain;
            identity = identity && stages[s].gain == 1.0;
        }
    }

    // A stage passes its sample unchanged at gain 1 and multiplies it in
    // otherwise; x * 1.0 is x itself for every x the chain receives (it is
    // never a signalling NaN: the guard's addition made it), so the
    // multiplies need no test of the gain.
    double run(double x) const {
        if (identity)
            return x;
        for (std::size_t s = 0; s < Stages; ++s)
            x = x * gain[s];
        return x;
    }

    // A gain in [0, 1] keeps a finite sample finite and a non-finite one
    // non-finite, so every stage remembers the value the last finite guarded
    // input had on reaching it. Called with each tile's guarded inputs.
    void remember(const double* guarded, std::int32_t n) {
        for (std::int32_t j = n - 1; j >= 0; --j)
            if (std::isfinite(guarded[j])) {
                lastFinite = guarded[j];
                sawFinite = true;
                return;
            }
    }

    void storeLastSamples(std::array<GainStage, Stages>& stages) const {
        if (!sawFinite)
            return;
        double x = lastFinite;
        for (std::size_t s = 0; s < Stages; ++s) {
            stages[s].lastSample = x;
            x = x * gain[s];
        }
    }
};

} // namespace mellix::dsp
