// One slew-dependent gain stage: it measures how far the signal moved since
// its previous sample, turns that movement into a target gain through a sine,
// follows the target with a one-pole average and attenuates by the average.
#pragma once

#include "block_coefficients.h"
#include "stage_sine.h"

#include <cmath>

namespace mellix::dsp {

struct GainStage {
    double lastSample = 0.0; // the sample that entered this stage one frame ago
    double gain = 1.0;       // the averaged gain, always within [0, 1]
};

// The gain's update applied, once it is known. An update above 1 is held at
// 1 and passes the sample, one below 0 is held at 0 and multiplies it by 0,
// any other is multiplied in (1 passes unchanged). A NaN update is dropped:
// the previous gain applies. Branches rather than selects: predicted, they
// keep the gain recursion short.
[[gnu::always_inline]] inline double applyUpdate(GainStage& stage, double x, double update) {
    if (!(update < 1.0)) [[unlikely]] {
        // At or above 1 (held at 1, the sample passes), or NaN (dropped).
        if (update != update)
            return stage.gain == 1.0 ? x : x * stage.gain;
        stage.gain = 1.0;
        return x;
    }
    if (update < 0.0) {
        stage.gain = 0.0;
        return x * 0.0;
    }
    stage.gain = update;
    return x * update;
}

// The update's first term: how far the sine of the slew pulls the gain down.
[[gnu::always_inline]] inline double updatePull(double sine, const BlockCoefficients& k) {
    return (1.0 - sine) * k.followRate;
}

// The gain update and its application, once the slew is known.
inline double followAndApply(GainStage& stage, double x, double slew, const BlockCoefficients& k) {
    const double update =
        updatePull(stageSine(slew * k.slewScale), k) + (k.followKeep * stage.gain);
    return applyUpdate(stage, x, update);
}

// One frame through one stage; returns the attenuated sample.
//
// A non-finite sample or coefficient would otherwise leave NaN in the stage
// for the rest of its life. So a NaN gain update is dropped and a non-finite
// sample is never remembered; the bad sample itself still passes through.
// For finite input this is exactly the plain update.
inline double stageStep(GainStage& stage, double x, const BlockCoefficients& k) {
    const double slew = std::fabs(x - stage.lastSample);
    stage.lastSample = std::isfinite(x) ? x : stage.lastSample;
    return followAndApply(stage, x, slew, k);
}

// stageStep for a sample known to be finite: it is always remembered.
inline double finiteStageStep(GainStage& stage, double x, const BlockCoefficients& k) {
    const double slew = std::fabs(x - stage.lastSample);
    stage.lastSample = x;
    return followAndApply(stage, x, slew, k);
}

} // namespace mellix::dsp
