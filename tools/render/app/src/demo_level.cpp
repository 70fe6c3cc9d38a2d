/*
 * Measures how far a processor changes the level of the demo material, by feeding it through the
 * caller's callback in stereo float blocks and comparing the summed squares of both sides.
 */
#include "app/demo_level.h"

#include "app/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mellix::render {

double demoLevelChangeDb(const DemoBlockProcess& process) {
    const std::vector<double> demo = synthesizeDemo();
    const std::size_t frames = demo.size() / 2;
    std::vector<float> inL(kDemoLevelBlock), inR(kDemoLevelBlock);
    std::vector<float> outL(kDemoLevelBlock), outR(kDemoLevelBlock);
    double inSquares = 0.0, outSquares = 0.0;
    for (std::size_t start = 0; start < frames; start += kDemoLevelBlock) {
        const auto n = static_cast<int>(std::min<std::size_t>(kDemoLevelBlock, frames - start));
        for (int i = 0; i < n; ++i) {
            inL[i] = static_cast<float>(demo[2 * (start + i)]);
            inR[i] = static_cast<float>(demo[2 * (start + i) + 1]);
        }
        process(inL.data(), inR.data(), outL.data(), outR.data(), n);
        for (int i = 0; i < n; ++i) {
            inSquares += double(inL[i]) * inL[i] + double(inR[i]) * inR[i];
            outSquares += double(outL[i]) * outL[i] + double(outR[i]) * outR[i];
        }
    }
    // Both sums cover equally many samples, so the count cancels out. Halving the amplitude gives
    // a ratio of 0.25, or about -6.02 dB.
    return 10.0 * std::log10(outSquares / inSquares);
}

} // namespace mellix::render
