// Level matching for the factory presets: the Output value that brings the
// demo material back to its input RMS level on the float path at 48 kHz.
// The preset table records the result; a test reruns it so the two agree.
#pragma once

#include "model/parameters.h"

namespace mellix::presets {

// The demo's level change in dB with `values`, through a fresh model
// processor (the VST 2.4 build's float path).
double demoLevelChangeDb(const ParameterValues& values);

// Output values are searched on a grid of 1/10000, so the table reads cleanly.
inline constexpr int kOutputSteps = 10000;

// The Output value on the grid whose level change is nearest 0 dB for this
// strength and dry/wet; 1 where even 1 leaves the demo quieter.
float matchedOutput(float strength, float dryWet);

} // namespace mellix::presets
