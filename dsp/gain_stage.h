// One slew-dependent gain stage: it measures how far the signal moved since
// its previous sample, turns that movement into a target gain through a sine,
// follows the target with a one-pole average and attenuates by the average.
#pragma once

#include "block_coefficients.h"
#include "sine_shortcut.h"

#include <cmath>

namespace mellix::dsp {

struct GainStage {
    double lastSample = 0.0; // the sample that entered this stage one frame ago
    double gain = 1.0;       // the averaged gain, always within [0, 1]
};

// One frame through one stage; returns the attenuated sample.
//
// A non-finite sample or coefficient would otherwise leave NaN in the stage
// for the rest of its life. So a NaN gain update is dropped (the previous gain
// applies) and a non-finite sample is never remembered; the bad sample itself
// still passes through. For finite input this is exactly the plain update:
// a gain above 1 is held at 1 and passes the sample, one below 0 is held at 0
// and multiplies it by 0, any other is multiplied in (1 passes unchanged).
// Written with selects, so the only branch is the sine's.
inline double stageStep(GainStage& stage, double x, const BlockCoefficients& k) {
    const double slew = std::fabs(x - stage.lastSample);
    stage.lastSample = std::isfinite(x) ? x : stage.lastSample;
    const double update =
        ((1.0 - stageSine(slew * k.slewScale)) * k.followRate) + (k.followKeep * stage.gain);
    const double held = update > 1.0 ? 1.0 : (update < 0.0 ? 0.0 : update);
    const double gain = update != update ? stage.gain : held;
    stage.gain = gain;
    return gain == 1.0 ? x : x * gain;
}

} // namespace mellix::dsp
