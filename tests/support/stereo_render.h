// Renders a stereo signal through the built VST 2.4 module (float path) or
// the built LV2 module with the same block boundaries and parameter values,
// so that the two formats' outputs can be compared bit for bit.
#pragma once

#include "stereo.h"
#include "support/hosts.h"
#include "support/lv2_hosts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mellix::test {

// One block: its length and the parameter values the host sets before it.
struct Block {
    std::uint32_t frames;
    float strength = 0.0f;
    float output = 1.0f;
    float dryWet = 1.0f;
};

// Blocks of `frames` each (the last may be shorter) covering `total` frames.
std::vector<Block> evenBlocks(std::size_t total, std::uint32_t frames, float strength, float output,
                              float dryWet);

// A fixed-seed test signal: sines, noise bursts, a loud stretch beyond full
// scale and a stretch of values in the subnormal range.
Stereo<float> testSignal(std::size_t frames, std::uint32_t seed);

// Each render makes one fresh instance and sends it the blocks in order.
Stereo<float> renderVst(const Vst2Module& vst, float sampleRate, const Stereo<float>& input,
                        const std::vector<Block>& blocks);
Stereo<float> renderLv2(const Lv2Module& lv2, double sampleRate, const Stereo<float>& input,
                        const std::vector<Block>& blocks);

// Empty when the two are equal bit for bit; otherwise where they first differ.
std::string bitDifference(const Stereo<float>& expected, const Stereo<float>& actual);

} // namespace mellix::test
