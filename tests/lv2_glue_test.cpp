// The LV2 module loaded as a host loads it, checked against the VST 2.4
// module's float path in the same process. Each module links its own copy of
// the signal path with every symbol but its entry kept local, so each has its
// own noise counters: in a fresh process both start from their load values,
// and a render through one module leaves the other's counters untouched.
#include "formats/lv2/ports.h"
#include "model/identity.h"
#include "model/processor.h"
#include "support/stereo_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

namespace mellix::test {
namespace {

constexpr std::size_t kFrames = 10000;
constexpr float kPattern = -1234.5f;

class Lv2Glue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vst.loaded()) << vst.error();
        ASSERT_TRUE(lv2.loaded()) << lv2.error();
    }
    Vst2Module vst{pluginPath()};
    Lv2Module lv2{lv2ModulePath()};
    Stereo<float> input = testSignal(kFrames, 12345);
};

TEST_F(Lv2Glue, DescriptorAndExports) {
    const LV2_Descriptor* d = lv2.descriptor(0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->URI, kLv2Uri);
    EXPECT_EQ(lv2.descriptor(1), nullptr);

    const std::string command = std::string("nm -D --defined-only '") + lv2ModulePath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text(line);
        symbols += text.substr(text.rfind(' ') + 1);
    }
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(symbols, "lv2_descriptor\n");
}

struct MatchCase {
    const char* name;
    double lv2Rate;
    float vstRate; // what a VST 2.4 host would send for the same rate
    std::uint32_t blockFrames;
    float strength, output, dryWet;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class Lv2MatchesVst : public Lv2Glue, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(Lv2MatchesVst, BitForBit) {
    const MatchCase& c = GetParam();
    const auto blocks = evenBlocks(kFrames, c.blockFrames, c.strength, c.output, c.dryWet);
    const Stereo<float> expected = renderVst(vst, c.vstRate, input, blocks);
    const Stereo<float> actual = renderLv2(lv2, c.lv2Rate, input, blocks);
    EXPECT_EQ(bitDifference(expected, actual), "");
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Rates the coefficients cannot use but a host may send (odd fractions)
// run as VST 2.4 runs them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2MatchesVst,
    ::testing::Values(MatchCase{"Defaults", 44100.0, 44100.0f, 512, 0.0f, 1.0f, 1.0f},
                      MatchCase{"Mid", 48000.0, 48000.0f, 64, 0.7f, 0.8f, 0.6f},
                      MatchCase{"FullSingleFrames", 96000.0, 96000.0f, 1, 1.0f, 1.0f, 1.0f},
                      MatchCase{"Dry", 44100.0, 44100.0f, 333, 0.9f, 0.5f, 0.0f},
                      MatchCase{"OddRate", 44100.3, 44100.3f, 256, 0.5f, 1.0f, 1.0f},
                      MatchCase{"TinyRate", 1e-30, 1e-30f, 256, 0.5f, 1.0f, 1.0f},
                      MatchCase{"HugeRate", 3e38, 3e38f, 256, 0.5f, 1.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A rate that cannot be honoured gets no instance: zero, negative, not
// finite, or gone to zero or infinity in the float the processing takes.
TEST_F(Lv2Glue, ImpossibleRatesGetNoInstance) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (double rate : {0.0, -0.0, -48000.0, -kInf, kInf, kNaN, -kNaN, 1e300, 1e-300}) {
        SCOPED_TRACE(rate);
        const Lv2Instance fx(lv2.descriptor(), rate, lv2BundlePath());
        EXPECT_FALSE(fx);
    }
}

struct HeldCase {
    const char* name;
    std::vector<Block> sent; // what the host's control ports hold, block by block
    std::vector<Block> held; // what the model must have been given
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class Lv2ControlsHeld : public Lv2Glue, public ::testing::WithParamInterface<HeldCase> {};

// Whatever a host puts in a control port, the model sees a value within the
// declared range: the output is that of VST 2.4 with the held values, and
// finite for a finite input.
TEST_P(Lv2ControlsHeld, ToTheDeclaredRange) {
    const HeldCase& c = GetParam();
    const Stereo<float> expected = renderVst(vst, 44100.0f, input, c.held);
    const Stereo<float> actual = renderLv2(lv2, 44100.0, input, c.sent);
    EXPECT_EQ(bitDifference(expected, actual), "");
    for (const std::vector<float>* channel : {&actual.left, &actual.right})
        for (float x : *channel)
            ASSERT_TRUE(std::isfinite(x));
}

constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr float kHuge = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2ControlsHeld,
    ::testing::Values(
        HeldCase{"OutOfRange", {{kFrames, 1.5f, -0.25f, 2.0f}}, {{kFrames, 1.0f, 0.0f, 1.0f}}},
        HeldCase{"Infinite", {{kFrames, kInff, -kInff, kInff}}, {{kFrames, 1.0f, 0.0f, 1.0f}}},
        HeldCase{"Extremes", {{kFrames, -kHuge, kHuge, -kTiny}}, {{kFrames, 0.0f, 1.0f, 0.0f}}},
        // A NaN keeps what the port gave before: the default at first.
        HeldCase{"NaNFirst", {{kFrames, kNaNf, kNaNf, kNaNf}}, {{kFrames, 0.0f, 1.0f, 1.0f}}},
        HeldCase{"NaNAfterValues",
                 {{4000, 0.7f, 0.4f, 0.6f}, {3000, kNaNf, 0.9f, -kNaNf}, {3000, 0.2f, kNaNf, 3.0f}},
                 {{4000, 0.7f, 0.4f, 0.6f}, {3000, 0.7f, 0.9f, 0.6f}, {3000, 0.2f, 0.9f, 1.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lv2Glue, ParametersChangeOnlyAtBlockEdges) {
    const std::vector<Block> blocks{{1, 0.0f, 1.0f, 1.0f},      {7, 0.3f, 0.9f, 1.0f},
                                    {0, 1.0f, 0.0f, 0.0f},      {256, 0.8f, 1.0f, 0.5f},
                                    {1000, 0.2f, 0.7f, 0.9f},   {3000, 1.0f, 1.0f, 1.0f},
                                    {5736, 0.55f, 0.65f, 0.75f}};
    EXPECT_EQ(bitDifference(renderVst(vst, 48000.0f, input, blocks),
                            renderLv2(lv2, 48000.0, input, blocks)),
              "");
}

TEST_F(Lv2Glue, ZeroFramesTouchesNothing) {
    Lv2Instance fx(lv2.descriptor(), 44100.0, lv2BundlePath());
    ASSERT_TRUE(fx);
    const float strength = 0.5f;
    Stereo<float> out{std::vector<float>(kFrames, kPattern), std::vector<float>(kFrames, kPattern)};
    fx.connect(lv2::kPortStrength, &strength);
    fx.connect(lv2::kPortInLeft, input.left.data());
    fx.connect(lv2::kPortInRight, input.right.data());
    fx.connect(lv2::kPortOutLeft, out.left.data());
    fx.connect(lv2::kPortOutRight, out.right.data());
    fx.run(0);
    EXPECT_EQ(bitDifference(Stereo<float>{std::vector<float>(kFrames, kPattern),
                                          std::vector<float>(kFrames, kPattern)},
                            out),
              "");
    // Neither the instance nor the counters moved.
    fx.run(kFrames);
    const Stereo<float> expected =
        renderVst(vst, 44100.0f, input, {{kFrames, strength, 1.0f, 1.0f}});
    EXPECT_EQ(bitDifference(expected, out), "");
}

enum class Aliasing { InPlace, Crossed, AllOneBuffer };

void PrintTo(Aliasing a, std::ostream* os) {
    *os << (a == Aliasing::InPlace ? "InPlace" : a == Aliasing::Crossed ? "Crossed" : "AllOne");
}

class Lv2Aliasing : public Lv2Glue, public ::testing::WithParamInterface<Aliasing> {};

// The host hands the same memory to inputs and outputs; every frame's inputs
// are read before its outputs are written, so the result is the non-aliased
// one wherever it lands.
TEST_P(Lv2Aliasing, MatchesSeparateBuffers) {
    constexpr std::uint32_t kBlock = 256;
    Stereo<float> source = input;
    if (GetParam() == Aliasing::AllOneBuffer)
        source.right = source.left;
    const Stereo<float> expected =
        renderVst(vst, 44100.0f, source, evenBlocks(kFrames, kBlock, 0.8f, 0.9f, 0.7f));

    Lv2Instance fx(lv2.descriptor(), 44100.0, lv2BundlePath());
    ASSERT_TRUE(fx);
    const float controls[3] = {0.8f, 0.9f, 0.7f};
    for (std::uint32_t p = 0; p < 3; ++p)
        fx.connect(p, &controls[p]);
    Stereo<float> buffers = source;
    for (std::size_t at = 0; at < kFrames; at += kBlock) {
        float* l = buffers.left.data() + at;
        float* r = buffers.right.data() + at;
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(kBlock, kFrames - at));
        switch (GetParam()) {
        case Aliasing::InPlace:
            fx.connect(lv2::kPortInLeft, l), fx.connect(lv2::kPortOutLeft, l);
            fx.connect(lv2::kPortInRight, r), fx.connect(lv2::kPortOutRight, r);
            break;
        case Aliasing::Crossed: // left out over right in, right out over left in
            fx.connect(lv2::kPortInLeft, l), fx.connect(lv2::kPortOutRight, l);
            fx.connect(lv2::kPortInRight, r), fx.connect(lv2::kPortOutLeft, r);
            break;
        case Aliasing::AllOneBuffer:
            for (std::uint32_t p = lv2::kPortInLeft; p <= lv2::kPortOutRight; ++p)
                fx.connect(p, l);
            break;
        }
        fx.run(frames);
    }
    switch (GetParam()) {
    case Aliasing::InPlace:
        EXPECT_EQ(bitDifference(expected, buffers), "");
        break;
    case Aliasing::Crossed:
        EXPECT_EQ(bitDifference(expected, Stereo<float>{buffers.right, buffers.left}), "");
        break;
    case Aliasing::AllOneBuffer: // the right channel is written last
        EXPECT_EQ(bitDifference(Stereo<float>{expected.right, {}}, Stereo<float>{buffers.left, {}}),
                  "");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2Aliasing,
                         ::testing::Values(Aliasing::InPlace, Aliasing::Crossed,
                                           Aliasing::AllOneBuffer));

TEST_F(Lv2Glue, UnconnectedControlsRunAsDefaults) {
    Lv2Instance fx(lv2.descriptor(), 44100.0, lv2BundlePath());
    ASSERT_TRUE(fx);
    Stereo<float> out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    fx.connect(lv2::kPortInLeft, input.left.data());
    fx.connect(lv2::kPortInRight, input.right.data());
    fx.connect(lv2::kPortOutLeft, out.left.data());
    fx.connect(lv2::kPortOutRight, out.right.data());
    fx.run(kFrames);
    const Stereo<float> expected = renderVst(vst, 44100.0f, input, {{kFrames, 0.0f, 1.0f, 1.0f}});
    EXPECT_EQ(bitDifference(expected, out), "");
}

enum class Missing { Left, Right, Both };

void PrintTo(Missing m, std::ostream* os) {
    *os << (m == Missing::Left ? "Left" : m == Missing::Right ? "Right" : "Both");
}

class Lv2UnconnectedInput : public Lv2Glue, public ::testing::WithParamInterface<Missing> {};

// A missing input reads as silence; the block is longer than the silence
// the module keeps, so it also runs split.
TEST_P(Lv2UnconnectedInput, ReadsAsSilence) {
    Stereo<float> source = input;
    if (GetParam() != Missing::Right)
        source.left.assign(kFrames, 0.0f);
    if (GetParam() != Missing::Left)
        source.right.assign(kFrames, 0.0f);
    const Stereo<float> expected = renderVst(vst, 48000.0f, source, {{kFrames, 0.6f, 1.0f, 0.8f}});

    Lv2Instance fx(lv2.descriptor(), 48000.0, lv2BundlePath());
    ASSERT_TRUE(fx);
    const float controls[3] = {0.6f, 1.0f, 0.8f};
    for (std::uint32_t p = 0; p < 3; ++p)
        fx.connect(p, &controls[p]);
    Stereo<float> out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    if (GetParam() == Missing::Right)
        fx.connect(lv2::kPortInLeft, input.left.data());
    if (GetParam() == Missing::Left)
        fx.connect(lv2::kPortInRight, input.right.data());
    fx.connect(lv2::kPortOutLeft, out.left.data());
    fx.connect(lv2::kPortOutRight, out.right.data());
    fx.run(kFrames);
    EXPECT_EQ(bitDifference(expected, out), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2UnconnectedInput,
                         ::testing::Values(Missing::Left, Missing::Right, Missing::Both));

// Without both outputs a run has nowhere to write: it writes nothing and
// moves neither the instance nor the counters.
TEST_F(Lv2Glue, UnconnectedOutputRunsNothing) {
    Lv2Instance fx(lv2.descriptor(), 44100.0, lv2BundlePath());
    ASSERT_TRUE(fx);
    Stereo<float> out{std::vector<float>(kFrames), std::vector<float>(kFrames, kPattern)};
    fx.connect(lv2::kPortInLeft, input.left.data());
    fx.connect(lv2::kPortInRight, input.right.data());
    fx.connect(lv2::kPortOutRight, out.right.data());
    fx.run(kFrames);
    EXPECT_EQ(bitDifference(Stereo<float>{{}, std::vector<float>(kFrames, kPattern)},
                            Stereo<float>{{}, out.right}),
              "");
    fx.connect(lv2::kPortOutLeft, out.left.data());
    fx.run(kFrames);
    EXPECT_EQ(bitDifference(renderVst(vst, 44100.0f, input, {{kFrames, 0.0f, 1.0f, 1.0f}}), out),
              "");
}

// Activation starts the instance over; the module's counters go on, so the
// second run matches a second, fresh VST 2.4 instance.
TEST_F(Lv2Glue, ActivateStartsTheInstanceOver) {
    const std::vector<Block> blocks{{kFrames, 0.7f, 1.0f, 1.0f}};
    renderVst(vst, 44100.0f, input, blocks);
    const Stereo<float> expected = renderVst(vst, 44100.0f, input, blocks);

    Lv2Instance fx(lv2.descriptor(), 44100.0, lv2BundlePath());
    ASSERT_TRUE(fx);
    const float strength = 0.7f;
    Stereo<float> out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    fx.connect(lv2::kPortStrength, &strength);
    fx.connect(lv2::kPortInLeft, input.left.data());
    fx.connect(lv2::kPortInRight, input.right.data());
    fx.connect(lv2::kPortOutLeft, out.left.data());
    fx.connect(lv2::kPortOutRight, out.right.data());
    fx.run(kFrames);
    fx.reactivate();
    fx.run(kFrames);
    EXPECT_EQ(bitDifference(expected, out), "");
}

// The meter port gets the block's gain change after each run: the model's
// reading for the same blocks (this process's model starts its counters where
// the module does), 0 dB at strength 0, and a reduction on the test signal at
// full strength. A run without outputs leaves it as it was.
TEST_F(Lv2Glue, RunWritesTheGainChange) {
    for (const float strength : {0.0f, 1.0f}) {
        SCOPED_TRACE(strength);
        Lv2Instance fx(lv2.descriptor(), 44100.0, lv2BundlePath());
        ASSERT_TRUE(fx);
        Processor model;
        model.setParameter(kParamStrength, strength);
        float meter = kPattern;
        Stereo<float> out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
        Stereo<float> modelOut = out;
        fx.connect(lv2::kPortStrength, &strength);
        fx.connect(lv2::kPortGainChange, &meter);
        float lowest = 0.0f;
        for (std::size_t at = 0; at + 1000 <= kFrames; at += 1000) {
            fx.connect(lv2::kPortInLeft, input.left.data() + at);
            fx.connect(lv2::kPortInRight, input.right.data() + at);
            fx.connect(lv2::kPortOutLeft, out.left.data() + at);
            fx.connect(lv2::kPortOutRight, out.right.data() + at);
            fx.run(1000);
            model.process(input.left.data() + at, input.right.data() + at,
                          modelOut.left.data() + at, modelOut.right.data() + at, 1000, 44100.0f);
            EXPECT_EQ(meter, model.gainChangeDb()) << "block at " << at;
            lowest = std::min(lowest, meter);
        }
        EXPECT_EQ(bitDifference(modelOut, out), "");
        if (strength == 0.0f)
            EXPECT_EQ(lowest, 0.0f);
        else
            EXPECT_LT(lowest, -1.0f);
        fx.disconnect(lv2::kPortOutLeft);
        meter = kPattern;
        fx.run(1000);
        EXPECT_EQ(meter, kPattern) << "a run that writes nothing measures nothing";
    }
}

} // namespace
} // namespace mellix::test
