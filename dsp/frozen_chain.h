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

// One channel's frozen chain: the gains and whether each is exactly 1.
template <std::size_t Stages> struct FrozenChain {
    std::array<double, Stages> gain;
    std::array<bool, Stages> unity;
    // The last finite guarded input of the block, and whether there was one.
    double lastFinite = 0.0;
    bool sawFinite = false;

    explicit FrozenChain(const std::array<GainStage, Stages>& stages) {
        for (std::size_t s = 0; s < Stages; ++s) {
            gain[s] = stages[s].gain;
            unity[s] = stages[s].gain == 1.0;
        }
    }

    double run(double x) const {
        for (std::size_t s = 0; s < Stages; ++s)
            x = unity[s] ? x : x * gain[s];
        return x;
    }

    // A gain in [0, 1] keeps a finite sample finite and a non-finite one
    // non-finite, so every stage remembers the value the last finite guarded
    // input had on reaching it.
    void remember(double guarded) {
        const bool finite = std::isfinite(guarded);
        lastFinite = finite ? guarded : lastFinite;
        sawFinite = sawFinite || finite;
    }

    void storeLastSamples(std::array<GainStage, Stages>& stages) const {
        if (!sawFinite)
            return;
        double x = lastFinite;
        for (std::size_t s = 0; s < Stages; ++s) {
            stages[s].lastSample = x;
            x = unity[s] ? x : x * gain[s];
        }
    }
};

} // namespace mellix::dsp
