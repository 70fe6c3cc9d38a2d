// Helpers for driving processBlock directly: a fixed-seed
// test signal, private counter pairs and a bitwise comparison of the state.
#pragma once

#include "dsp/processor.h"
#include "support/same_bits.h"
#include "support/stereo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace mellix::test {

// A fixed-seed signal of moderate level with occasional large jumps, made of
// values a float holds exactly so that both paths see the same input.
template <typename Sample> Stereo<Sample> testSignal(std::size_t frames, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> level(-0.8f, 0.8f);
    std::uniform_int_distribution<int> jump(0, 15);
    Stereo<Sample> s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = static_cast<Sample>(jump(engine) == 0 ? 4.0f * level(engine) : level(engine));
        s.right[i] = static_cast<Sample>(level(engine) * 0.1f);
    }
    return s;
}

// Processes `in` on its own, returning the outputs.
template <typename Sample>
Stereo<Sample> process(dsp::ProcessorState& state, const Stereo<Sample>& in,
                       const dsp::BlockCoefficients& k, dsp::NoiseCounterPair& counters) {
    Stereo<Sample> out(in.left.size());
    dsp::processBlock<Sample>(state, in.left.data(), in.right.data(), out.left.data(),
                              out.right.data(), in.frames(), k, counters);
    return out;
}

inline void setCounters(dsp::NoiseCounterPair& counters, std::int32_t left, std::int32_t right) {
    counters.left.store(left);
    counters.right.store(right);
}

inline void copyCounters(dsp::NoiseCounterPair& to, const dsp::NoiseCounterPair& from) {
    setCounters(to, from.left.load(), from.right.load());
}

inline void expectSameChain(const std::array<dsp::GainStage, dsp::kStagesPerChannel>& expected,
                            const std::array<dsp::GainStage, dsp::kStagesPerChannel>& actual,
                            const char* side) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_SAME_BITS(expected[i].lastSample, actual[i].lastSample) << side << " stage " << i;
        EXPECT_SAME_BITS(expected[i].gain, actual[i].gain) << side << " stage " << i;
    }
}

inline void expectSameState(const dsp::ProcessorState& expected,
                            const dsp::ProcessorState& actual) {
    EXPECT_EQ(expected.ditherState, actual.ditherState);
    expectSameChain(expected.left, actual.left, "left");
    expectSameChain(expected.right, actual.right, "right");
}

template <typename Sample>
void expectSameOutput(const Stereo<Sample>& expected, const Stereo<Sample>& actual) {
    ASSERT_EQ(expected.left.size(), actual.left.size());
    for (std::size_t i = 0; i < expected.left.size(); ++i) {
        EXPECT_SAME_BITS(expected.left[i], actual.left[i]) << "left frame " << i;
        EXPECT_SAME_BITS(expected.right[i], actual.right[i]) << "right frame " << i;
    }
}

} // namespace mellix::test
