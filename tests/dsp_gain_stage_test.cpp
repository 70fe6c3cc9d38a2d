// One gain stage: the slew, the sine target, the one-pole average, the clamp
// and the refusal to store a NaN gain or a non-finite sample.
#include "dsp/block_coefficients.h"
#include "dsp/gain_stage.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace mellix::dsp {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only the three values a stage reads.
BlockCoefficients stageValues(double slewScale, double followRate, double followKeep) {
    BlockCoefficients k{};
    k.slewScale = slewScale;
    k.followRate = followRate;
    k.followKeep = followKeep;
    return k;
}

const BlockCoefficients kFull = blockCoefficients(44100.0f, 1.0f, 1.0f, 1.0f);

void expectSameOrNaN(double expected, double actual, const char* what) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    else
        EXPECT_SAME_BITS(expected, actual) << what;
}

struct StageCase {
    const char* what;
    BlockCoefficients k;
    GainStage before;
    double x;
    double out;
    GainStage after;
};

void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.what;
}

class StageCases : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageCases, OneStep) {
    const StageCase& c = GetParam();
    GainStage stage = c.before;
    expectSameOrNaN(c.out, stageStep(stage, c.x, c.k), c.what);
    EXPECT_SAME_BITS(c.after.lastSample, stage.lastSample) << c.what;
    EXPECT_SAME_BITS(c.after.gain, stage.gain) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StageCases,
    ::testing::Values(
        // sin(1.2) ~ 0.93204 gives a gain of ~ 0.92264, which attenuates the sample.
        StageCase{"fresh, 0.05 at full strength",
                  kFull,
                  {},
                  0.05,
                  0.046132037793236019,
                  {0.05, 0.92264075586472027}},
        // sin(12) ~ -0.53657 gives ~ 1.0445, clamped to 1: the sample passes.
        StageCase{"fresh, 0.5 at full strength", kFull, {}, 0.5, 0.5, {0.5, 1.0}},
        StageCase{"slew from the previous sample",
                  kFull,
                  {-0.02, 0.8},
                  0.03,
                  0.022177222675941608,
                  {0.03, 0.73924075586472027}},
        StageCase{"half strength at 48 kHz",
                  blockCoefficients(48000.0f, 0.5f, 1.0f, 1.0f),
                  {0.2, 0.9},
                  -0.1,
                  -0.088334091414946123,
                  {-0.1, 0.88334091414946114}},
        StageCase{"the old gain is kept by followKeep",
                  stageValues(0.0, 0.0, 0.5),
                  {0.1, 0.5},
                  0.1,
                  0.025,
                  {0.1, 0.25}},
        StageCase{"exactly 1: sample unchanged",
                  stageValues(0.0, 0.25, 0.75),
                  {0.0, 1.0},
                  0.0,
                  0.0,
                  {0.0, 1.0}},
        StageCase{"below 0: clamped, negative sample to negative zero",
                  stageValues(0.0, 0.0, -1.0),
                  {-0.3, 0.5},
                  -0.3,
                  -0.0,
                  {-0.3, 0.0}},
        StageCase{"below 0: clamped, positive sample to zero",
                  stageValues(0.0, 0.0, -1.0),
                  {0.3, 0.5},
                  0.3,
                  0.0,
                  {0.3, 0.0}},
        StageCase{"above 1: clamped, sample unchanged",
                  stageValues(0.0, 2.0, 0.0),
                  {0.7, 0.5},
                  0.7,
                  0.7,
                  {0.7, 1.0}},
        // A bad sample passes, scaled by the gain held; the stage remembers nothing.
        StageCase{"NaN sample", kFull, {0.2, 0.6}, kNaN, kNaN, {0.2, 0.6}},
        StageCase{"infinite sample", kFull, {0.2, 0.6}, kInf, kInf, {0.2, 0.6}},
        StageCase{"negative infinity at unit gain", kFull, {0.2, 1.0}, -kInf, -kInf, {0.2, 1.0}},
        // NaN coefficients: the gain held still applies, the finite sample is tracked.
        StageCase{"NaN strength",
                  blockCoefficients(44100.0f, std::nanf(""), 1.0f, 1.0f),
                  {0.1, 0.6},
                  0.4,
                  0.4 * 0.6,
                  {0.4, 0.6}},
        StageCase{"NaN strength at unit gain",
                  blockCoefficients(44100.0f, std::nanf(""), 1.0f, 1.0f),
                  {0.1, 1.0},
                  -0.4,
                  -0.4,
                  {-0.4, 1.0}}));

// With strength back at 0 the update is 0 + 1 x gain: every gain stays where
// it was, and the stage scales by it for good.
TEST(GainStage, ZeroStrengthFreezesTheGain) {
    const BlockCoefficients k = blockCoefficients(44100.0f, 0.0f, 1.0f, 1.0f);
    GainStage stage{0.1, 0.7};
    for (const double x : {0.9, -0.9, 0.0, 1000.0, -1e-3, 0.9}) {
        EXPECT_SAME_BITS(x * 0.7, stageStep(stage, x, k));
        EXPECT_SAME_BITS(0.7, stage.gain);
        EXPECT_SAME_BITS(x, stage.lastSample);
    }
}

} // namespace
} // namespace mellix::dsp
