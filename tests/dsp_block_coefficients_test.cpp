// The per-block values derived from the sample rate and the parameters.
#include "dsp/block_coefficients.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace mellix::dsp {
namespace {

void expectSameCoefficients(const BlockCoefficients& expected, const BlockCoefficients& actual) {
    EXPECT_SAME_BITS(expected.overallScale, actual.overallScale);
    EXPECT_SAME_BITS(expected.intensity, actual.intensity);
    EXPECT_SAME_BITS(expected.outputGain, actual.outputGain);
    EXPECT_SAME_BITS(expected.wet, actual.wet);
    EXPECT_SAME_BITS(expected.slewScale, actual.slewScale);
    EXPECT_SAME_BITS(expected.followRate, actual.followRate);
    EXPECT_SAME_BITS(expected.followKeep, actual.followKeep);
}

// The square of the strength is rounded to float before it is widened.
TEST(BlockCoefficients, IntensityIsAFloatSquare) {
    const BlockCoefficients k = blockCoefficients(44100.0f, 0.3f, 1.0f, 1.0f);
    EXPECT_SAME_BITS(0.09000000357627869, k.intensity);
    EXPECT_NE(k.intensity, 0.09000000715255752); // the square taken in double
}

TEST(BlockCoefficients, FullStrengthAtReferenceRate) {
    const BlockCoefficients k = blockCoefficients(44100.0f, 1.0f, 0.5f, 0.25f);
    EXPECT_SAME_BITS(1.0, k.overallScale);
    EXPECT_SAME_BITS(1.0, k.intensity);
    EXPECT_SAME_BITS(24.0, k.slewScale);
    EXPECT_SAME_BITS(0.083, k.followRate);
    EXPECT_SAME_BITS(0.917, k.followKeep);
    EXPECT_SAME_BITS(1.3, k.outputGain); // 2.6 times the output level
    EXPECT_SAME_BITS(0.25, k.wet);
}

TEST(BlockCoefficients, ZeroStrengthLeavesTheStagesAlone) {
    const BlockCoefficients k = blockCoefficients(96000.0f, 0.0f, 0.7f, 1.0f);
    EXPECT_SAME_BITS(0.0, k.slewScale);
    EXPECT_SAME_BITS(0.0, k.followRate);
    EXPECT_SAME_BITS(1.0, k.followKeep);
    EXPECT_SAME_BITS(static_cast<double>(0.7f), k.outputGain);
}

struct RateCase {
    float rate;
    double overallScale;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.rate << " Hz";
}

class OverallScale : public ::testing::TestWithParam<RateCase> {};

// A multiplication by the double nearest 1/44100, not a division by 44100.
TEST_P(OverallScale, FromSampleRate) {
    EXPECT_SAME_BITS(GetParam().overallScale,
                     blockCoefficients(GetParam().rate, 0.5f, 1.0f, 1.0f).overallScale);
}

INSTANTIATE_TEST_SUITE_P(Rates, OverallScale,
                         ::testing::Values(RateCase{44100.0f, 1.0}, RateCase{88200.0f, 2.0},
                                           RateCase{48000.0f, 1.08843537414966}));

// Only the follow rate depends on the sample rate: doubling it halves the
// rate, so the gains follow over the same time in seconds.
TEST(BlockCoefficients, FollowRateHalvesAtTwiceTheRate) {
    for (const float strength : {1.0f, 0.3f, 0.75f}) {
        const BlockCoefficients base = blockCoefficients(44100.0f, strength, 1.0f, 1.0f);
        const BlockCoefficients twice = blockCoefficients(88200.0f, strength, 1.0f, 1.0f);
        EXPECT_SAME_BITS(base.followRate / 2.0, twice.followRate) << strength;
        EXPECT_SAME_BITS(base.slewScale, twice.slewScale) << strength;
    }
}

// The division comes first: other orders round differently here.
TEST(BlockCoefficients, FollowRateDividesFirst) {
    EXPECT_SAME_BITS(0.092651337204873563,
                     blockCoefficients(32000.0f, 0.9f, 1.0f, 1.0f).followRate);
    EXPECT_SAME_BITS(0.0068630627727136011,
                     blockCoefficients(48000.0f, 0.3f, 1.0f, 1.0f).followRate);
}

// Below 44100 x 0.083 = 3660.3 Hz the full-strength follow rate exceeds 1.
TEST(BlockCoefficients, FollowKeepTurnsNegativeAtVeryLowRates) {
    EXPECT_LT(blockCoefficients(3660.0f, 1.0f, 1.0f, 1.0f).followKeep, 0.0);
    EXPECT_LT(blockCoefficients(1000.0f, 1.0f, 1.0f, 1.0f).followKeep, 0.0);
    EXPECT_GT(blockCoefficients(3661.0f, 1.0f, 1.0f, 1.0f).followKeep, 0.0);
    EXPECT_GT(blockCoefficients(3661.0f, 1.0f, 1.0f, 1.0f).followRate, 0.99);
}

class BadSampleRate : public ::testing::TestWithParam<float> {};

// Such a rate would divide the follow rate into infinity or NaN; the block
// runs as at 44.1 kHz instead.
TEST_P(BadSampleRate, FallsBackToReferenceRate) {
    for (const float strength : {0.0f, 0.6f, 1.0f})
        expectSameCoefficients(blockCoefficients(44100.0f, strength, 0.8f, 0.5f),
                               blockCoefficients(GetParam(), strength, 0.8f, 0.5f));
}

INSTANTIATE_TEST_SUITE_P(Rates, BadSampleRate,
                         ::testing::Values(0.0f, -0.0f, -44100.0f,
                                           std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity()));

} // namespace
} // namespace mellix::dsp
