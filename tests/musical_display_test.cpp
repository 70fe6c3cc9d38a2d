// The musical texts of the formats that shape their own displays (CLAP, VST3,
// the browser build, the renderer's --info), by the table's MusicalRule
// column, and the gain-change meter the processor computes once per block.
#include "dsp/processor.h"
#include "model/display.h"
#include "model/processor.h"
#include "support/dsp_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mellix {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MusicalText, TheTableGivesEachParameterItsRule) {
    EXPECT_EQ(kParameters[kParamStrength].musical, MusicalRule::percent);
    EXPECT_EQ(kParameters[kParamOutput].musical, MusicalRule::decibels);
    EXPECT_EQ(kParameters[kParamDryWet].musical, MusicalRule::percentWet);
}

// What each rule shows: whole percent rounded to nearest, dB to one decimal,
// values held to the range first; a NaN and an index outside the table show
// nothing.
TEST(MusicalText, DisplaysFollowTheRule) {
    struct Shown {
        std::int32_t index;
        double value;
        const char* text;
    };
    const Shown shown[] = {
        {kParamStrength, 0.0, "0 %"},      {kParamStrength, 0.7f, "70 %"},
        {kParamStrength, 0.7, "70 %"},     {kParamStrength, 1.0, "100 %"},
        {kParamStrength, 0.125, "13 %"},   {kParamStrength, 0.004, "0 %"},
        {kParamStrength, 1.5, "100 %"},    {kParamStrength, -0.5, "0 %"},
        {kParamStrength, -0.0, "0 %"},     {kParamOutput, 1.0, "0.0 dB"},
        {kParamOutput, 0.5, "-6.0 dB"},    {kParamOutput, 0.7, "-3.1 dB"},
        {kParamOutput, 0.72, "-2.9 dB"},   {kParamOutput, 0.25, "-12.0 dB"},
        {kParamOutput, 0.99999, "0.0 dB"}, // no "-0.0 dB"
        {kParamOutput, 1e-5, "-100.0 dB"}, {kParamOutput, 0.0, "-inf dB"},
        {kParamOutput, -0.0, "-inf dB"},   {kParamOutput, 2.0, "0.0 dB"},
        {kParamOutput, 1e300, "0.0 dB"},   {kParamDryWet, 0.0, "0 % wet"},
        {kParamDryWet, 0.5, "50 % wet"},   {kParamDryWet, 1.0, "100 % wet"},
        {kParamStrength, kNaN, ""},        {kParamOutput, kNaN, ""},
        {kParamDryWet, kNaN, ""},          {-1, 0.5, ""},
        {kNumParameters, 0.5, ""},
    };
    for (const Shown& c : shown)
        EXPECT_STREQ(musicalDisplay(c.index, c.value).data(), c.text)
            << "parameter " << c.index << " value " << c.value;
}

// The displayed forms and plain numbers in the display's unit are read; the
// result is held to the range; anything else is refused.
TEST(MusicalText, TypedTextsAreReadInTheDisplaysUnit) {
    struct Read {
        std::int32_t index;
        const char* text;
        std::optional<float> value;
    };
    const float minus6 = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    const Read read[] = {
        {kParamStrength, "70", 0.7f},
        {kParamStrength, "70%", 0.7f},
        {kParamStrength, "70 %", 0.7f},
        {kParamStrength, " 70 % ", 0.7f},
        {kParamStrength, "+12.5", 0.125f},
        {kParamStrength, "150 %", 1.0f},
        {kParamStrength, "-20", 0.0f},
        {kParamStrength, "70 % wet", std::nullopt},
        {kParamStrength, "70 dB", std::nullopt},
        {kParamOutput, "-6 dB", minus6},
        {kParamOutput, "-6", minus6},
        {kParamOutput, "-6dB", minus6},
        {kParamOutput, "-6.0 DB", minus6},
        {kParamOutput, "0", 1.0f},
        {kParamOutput, "+3 dB", 1.0f},
        {kParamOutput, "-inf", 0.0f},
        {kParamOutput, "-inf dB", 0.0f},
        {kParamOutput, "-INF dB", 0.0f},
        {kParamOutput, "inf", std::nullopt},
        {kParamOutput, "+inf dB", std::nullopt},
        {kParamOutput, "-6 %", std::nullopt},
        {kParamOutput, "-6 dB dB", std::nullopt},
        {kParamDryWet, "50 % wet", 0.5f},
        {kParamDryWet, "50% wet", 0.5f},
        {kParamDryWet, "50 %", 0.5f},
        {kParamDryWet, "50", 0.5f},
        {kParamDryWet, "50 WET", 0.5f},
        {kParamDryWet, "50 wet %", std::nullopt},
    };
    for (const Read& c : read)
        EXPECT_EQ(musicalFromText(c.index, c.text), c.value)
            << "parameter " << c.index << " '" << c.text << "'";
    const char* garbage[] = {"",  " ", "abc", "nan",  "nan %",  "1e3",   "%",  "dB",
                             "-", ".", "- 6", "0x10", "70 % %", "Huge!", "7 0"};
    for (std::int32_t index = 0; index < kNumParameters; ++index)
        for (const char* text : garbage)
            EXPECT_EQ(musicalFromText(index, text), std::nullopt)
                << "parameter " << index << " '" << text << "'";
    EXPECT_EQ(musicalFromText(-1, "50"), std::nullopt);
    EXPECT_EQ(musicalFromText(kNumParameters, "50"), std::nullopt);
}

// Display, parse, display again gives the same text, and the value read lies
// within the display's precision of the value shown: half a percent, or
// 0.05 dB (silence exactly).
TEST(MusicalText, DisplayAndParseRoundTripWithinThePrecision) {
    for (std::int32_t index = 0; index < kNumParameters; ++index)
        for (int step = 0; step <= 2000; ++step) {
            const float value = static_cast<float>(step) / 2000.0f;
            const MusicalText text = musicalDisplay(index, value);
            const std::optional<float> parsed = musicalFromText(index, text.data());
            ASSERT_TRUE(parsed) << "parameter " << index << " '" << text.data() << "'";
            EXPECT_STREQ(musicalDisplay(index, *parsed).data(), text.data())
                << "parameter " << index << " value " << value;
            if (kParameters[static_cast<std::size_t>(index)].musical == MusicalRule::decibels) {
                if (value == 0.0f) {
                    EXPECT_EQ(*parsed, 0.0f);
                } else {
                    const double apart = 20.0 * std::log10(static_cast<double>(*parsed) / value);
                    EXPECT_LE(std::fabs(apart), 0.05 + 1e-6) << "value " << value;
                }
            } else {
                EXPECT_LE(std::fabs(static_cast<double>(*parsed) - value), 0.005 + 1e-6)
                    << "parameter " << index << " value " << value;
            }
        }
}

TEST(MusicalText, TheMeterShowsDecibels) {
    EXPECT_STREQ(gainChangeDisplay(0.0f).data(), "0.0 dB");
    EXPECT_STREQ(gainChangeDisplay(-3.14f).data(), "-3.1 dB");
    EXPECT_STREQ(gainChangeDisplay(-90.0f).data(), "-90.0 dB");
    EXPECT_STREQ(gainChangeDisplay(-0.01f).data(), "0.0 dB");
    EXPECT_STREQ(gainChangeDisplay(std::numeric_limits<float>::quiet_NaN()).data(), "");
}

// The reading computed independently from the state: each channel's five
// gains multiplied, in dB, the lower channel, held to the meter's range.
float expectedGainChange(const dsp::ProcessorState& state) {
    auto chain = [](const auto& stages) {
        double product = 1.0;
        for (const auto& stage : stages)
            product *= stage.gain;
        return product;
    };
    const double gain = std::min(chain(state.left), chain(state.right));
    if (gain <= 0.0)
        return kGainChangeMeter.minimumDb;
    return static_cast<float>(
        std::max(20.0 * std::log10(gain), static_cast<double>(kGainChangeMeter.minimumDb)));
}

struct MeterCase {
    const char* name;
    float strength;
    float level; // of the test signal; 0 is silence
    bool reduces;
};

class GainChangeMeter : public testing::TestWithParam<MeterCase> {};

// Block after block, the reading is the state's, 0 dB where nothing is
// softened (silence, strength 0) and below 0 on loud transient material at full strength.
TEST_P(GainChangeMeter, ReadsTheStateOfTheBlocksEnd) {
    const MeterCase& c = GetParam();
    Processor p;
    EXPECT_EQ(p.gainChangeDb(), 0.0f) << "before any block";
    p.setParameter(kParamStrength, c.strength);
    test::Stereo<float> in = test::testSignal<float>(4096, 7);
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        in.left[i] *= c.level;
        in.right[i] *= c.level;
    }
    test::Stereo<float> out(in.left.size());
    float lowest = 0.0f;
    for (std::int32_t start = 0; start < in.frames(); start += 512) {
        p.process(in.left.data() + start, in.right.data() + start, out.left.data() + start,
                  out.right.data() + start, 512, 44100.0f);
        EXPECT_EQ(p.gainChangeDb(), expectedGainChange(p.state())) << "block at " << start;
        EXPECT_LE(p.gainChangeDb(), 0.0f);
        EXPECT_GE(p.gainChangeDb(), kGainChangeMeter.minimumDb);
        lowest = std::min(lowest, p.gainChangeDb());
    }
    if (c.reduces) {
        EXPECT_LT(lowest, -1.0f);
    } else {
        // The guard noise moves the stages by parts in 1e15 at most.
        EXPECT_GT(lowest, -1e-6f);
        EXPECT_STREQ(gainChangeDisplay(lowest).data(), "0.0 dB");
    }
    p.reset();
    EXPECT_EQ(p.gainChangeDb(), 0.0f) << "after reset";
}

INSTANTIATE_TEST_SUITE_P(Cases, GainChangeMeter,
                         testing::Values(MeterCase{"Silence", 1.0f, 0.0f, false},
                                         MeterCase{"StrengthZero", 0.0f, 1.0f, false},
                                         MeterCase{"LoudTransients", 1.0f, 1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mellix
