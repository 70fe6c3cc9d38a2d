// Level matching for the factory presets: the Output value that leaves the
// median change of integrated loudness (EBU R128) over the matching material
// (presets/material.h) at 0 dB, on the float path at 48 kHz. The preset table
// records the result; a test reruns it so the two agree.
#pragma once

#include "model/parameters.h"

#include <vector>

namespace mellix::presets {

// How much louder (positive) or quieter each clip of the material comes out
// with `values`, in LU, through a fresh model processor per clip (the VST 2.4
// build's float path) in blocks of 512 frames; and the spread over the clips.
struct LoudnessChange {
    std::vector<double> perClip; // in the material's order
    double min = 0.0, median = 0.0, max = 0.0;
};
LoudnessChange loudnessChange(const ParameterValues& values);

// Output values are searched on a grid of 1/10000, so the table reads cleanly.
inline constexpr int kOutputSteps = 10000;

// The Output value on the grid whose median loudness change is nearest 0 dB
// for this strength and dry/wet; 1 where even 1 leaves the median quieter.
float matchedOutput(float strength, float dryWet);

} // namespace mellix::presets
