// One slew-dependent gain stage: it measures how far the signal moved since
// its previous sample, turns that movement into a target gain through a sine,
// follows the target with a one-pole average and attenuates by the average.
#pragma once

#include "block_coefficients.h"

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
// still passes through. For finite input this is exactly the plain update.
inline double stageStep(GainStage& stage, double x, const BlockCoefficients& k) {
    const double slew = std::fabs(x - stage.lastSample);
    if (std::isfinite(x))
        stage.lastSample = x;
    double gain =
        ((1.0 - std::sin(slew * k.slewScale)) * k.followRate) + (k.followKeep * stage.gain);
    if (gain > 1.0) {
        stage.gain = 1.0;
        return x;
    }
    if (gain < 0.0) {
        stage.gain = 0.0;
        return x * 0.0;
    }
    if (gain == 1.0) {
        stage.gain = 1.0;
        return x;
    }
    if (gain != gain) {
        // NaN update: keep and apply the gain already held.
        gain = stage.gain;
        return gain == 1.0 ? x : x * gain;
    }
    stage.gain = gain;
    return x * gain;
}

} // namespace mellix::dsp
