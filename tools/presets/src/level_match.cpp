#include "presets/level_match.h"

#include "app/demo_level.h"
#include "app/demo_signal.h"
#include "model/processor.h"

#include <cmath>
#include <memory>

namespace mellix::presets {

double demoLevelChangeDb(const ParameterValues& values) {
    auto processor = std::make_unique<Processor>();
    processor->setParameters(values);
    const auto rate = static_cast<float>(render::kDemoSampleRate);
    return render::demoLevelChangeDb(
        [&](const float* inL, const float* inR, float* outL, float* outR, int frames) {
            processor->process(inL, inR, outL, outR, frames, rate);
        });
}

float matchedOutput(float strength, float dryWet) {
    auto level = [&](int step) {
        const float output = static_cast<float>(step) / kOutputSteps;
        return demoLevelChangeDb({strength, output, dryWet});
    };
    if (level(kOutputSteps) <= 0.0)
        return 1.0f;
    // The level rises with Output: find the first step at or above 0 dB,
    // then take it or the one below, whichever is nearer.
    int low = 0, high = kOutputSteps;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (level(mid) >= 0.0 ? high : low) = mid;
    }
    const int best = std::abs(level(low)) < std::abs(level(high)) ? low : high;
    return static_cast<float>(best) / kOutputSteps;
}

} // namespace mellix::presets
