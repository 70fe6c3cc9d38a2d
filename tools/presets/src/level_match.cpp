/*
 * Measures how a parameter set changes the loudness of each clip and searches for the Output value
 * that brings the median change to zero. Every search step renders the whole material again
 * through loudnessChange, while the loudness of the unprocessed clips is measured once and kept.
 */
#include "presets/level_match.h"

#include "model/processor.h"
#include "presets/material.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace mellix::presets {

namespace {

constexpr int kBlock = 512;

const std::vector<double>& inputLoudness() {
    static const std::vector<double> levels = [] {
        std::vector<double> l;
        for (const Clip& c : matchingMaterial())
            l.push_back(integratedLoudness(c.left, c.right));
        return l;
    }();
    return levels;
}

} // namespace

LoudnessChange loudnessChange(const ParameterValues& values) {
    const std::vector<Clip>& clips = matchingMaterial();
    LoudnessChange change;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const Clip& clip = clips[c];
        // A new processor per clip keeps state held in one instance from carrying over into the
        // next clip's measurement.
        auto processor = std::make_unique<Processor>();
        processor->setParameters(values);
        std::vector<float> left(clip.left.size()), right(clip.right.size());
        for (std::size_t start = 0; start < left.size(); start += kBlock) {
            // The last block may be short: 288000 frames leave 256 after 562 full blocks.
            const auto n =
                static_cast<std::int32_t>(std::min<std::size_t>(kBlock, left.size() - start));
            processor->process(&clip.left[start], &clip.right[start], &left[start], &right[start],
                               n, static_cast<float>(kMaterialSampleRate));
        }
        change.perClip.push_back(integratedLoudness(left, right) - inputLoudness()[c]);
    }
    std::vector<double> sorted = change.perClip;
    std::sort(sorted.begin(), sorted.end());
    change.min = sorted.front();
    change.max = sorted.back();
    // With five clips this is sorted[2]; an even count averages the middle two.
    change.median = sorted.size() % 2 == 1
                        ? sorted[sorted.size() / 2]
                        : 0.5 * (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]);
    return change;
}

float matchedOutput(float strength, float dryWet) {
    auto level = [&](int step) {
        const float output = static_cast<float>(step) / kOutputSteps;
        return loudnessChange({strength, output, dryWet}).median;
    };
    if (level(kOutputSteps) <= 0.0)
        return 1.0f;
    // The level rises with Output: find the first step at or above 0 dB,
    // then take it or the one below, whichever is nearer.
    int low = 0, high = kOutputSteps;
    // Keeps level(high) at or above 0 dB, which the early return guarantees at the start, and low
    // below it or still 0. Halving 10000 steps takes at most 14 rounds.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (level(mid) >= 0.0 ? high : low) = mid;
    }
    // A tie goes to high.
    const int best = std::abs(level(low)) < std::abs(level(high)) ? low : high;
    return static_cast<float>(best) / kOutputSteps;
}

} // namespace mellix::presets
