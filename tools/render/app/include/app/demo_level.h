// The level change a setting gives on the demo material: the RMS of the
// output over the RMS of the input, both channels and the whole demo, at the
// demo's rate on the float path. The presets' Output values are matched with
// it, and --list-presets reports it.
#pragma once

#include <functional>

namespace mellix::render {

// Processes one block of `frames` stereo frames at the demo's rate; called in
// order over the whole demo with blocks of kDemoLevelBlock frames or fewer.
using DemoBlockProcess = std::function<void(const float* inLeft, const float* inRight,
                                            float* outLeft, float* outRight, int frames)>;

inline constexpr int kDemoLevelBlock = 512;

// Output RMS over input RMS, in dB.
double demoLevelChangeDb(const DemoBlockProcess& process);

} // namespace mellix::render
