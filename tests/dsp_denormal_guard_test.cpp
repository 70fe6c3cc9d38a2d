// The input guard: the noise stays in unless the sum would still lie strictly
// inside the band around zero that 32-bit floats cannot hold as normals.
#include "dsp/denormal_guard.h"
#include "dsp/guard_noise.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace mellix::dsp {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNoiseOne = noiseForCount(1);  // index 1: 1.0000000000000001e-16
const double kNoiseFour = noiseForCount(6); // index 4

struct GuardCase {
    const char* what;
    double input;
    double noise;
    double expected;
};

void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.what;
}

class GuardCases : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardCases, Result) {
    const GuardCase& c = GetParam();
    EXPECT_SAME_BITS(c.expected, guardInput(c.input, c.noise)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuardCases,
    ::testing::Values(
        GuardCase{"silence becomes the noise itself", 0.0, kNoiseOne, kNoiseOne},
        GuardCase{"negative zero with noise", -0.0, kNoiseOne, kNoiseOne},
        GuardCase{"subnormal input is lifted to the noise", -1e-40, kNoiseOne, kNoiseOne},
        GuardCase{"signal keeps the noise", 0.5, kNoiseOne, 0.5000000000000001},
        GuardCase{"negative signal keeps the noise", -0.25, kNoiseFour, -0.2499999999999996},
        GuardCase{"sum cancelling to zero: noise taken out", -kNoiseOne, kNoiseOne, -kNoiseOne},
        GuardCase{"no noise: positive zero stays", 0.0, 0.0, 0.0},
        GuardCase{"no noise: negative zero turns positive", -0.0, 0.0, 0.0},
        GuardCase{"no noise: subnormal unchanged", 1e-40, 0.0, 1e-40},
        GuardCase{"infinity passes", kInf, kNoiseOne, kInf},
        GuardCase{"negative infinity passes", -kInf, kNoiseOne, -kInf}));

// Sums landing exactly on the bound are outside the band: the comparison is
// strict on both sides. The noise here is contrived so that the sum is exact.
TEST(Guard, ThresholdIsComparedStrictly) {
    const double noise = 0x1p-130;
    const double below = kGuardThreshold - noise;
    ASSERT_EQ(below + noise, kGuardThreshold);
    EXPECT_SAME_BITS(kGuardThreshold, guardInput(below, noise));

    const double under = -kGuardThreshold - noise;
    ASSERT_EQ(under + noise, -kGuardThreshold);
    EXPECT_SAME_BITS(-kGuardThreshold, guardInput(under, noise));

    // One step inside the band on either side and the noise comes out again.
    const double inside = std::nextafter(below, 0.0);
    EXPECT_SAME_BITS((inside + noise) - noise, guardInput(inside, noise));
    EXPECT_NE(guardInput(inside, noise), inside + noise);
    const double insideNegative = std::nextafter(under, 0.0);
    EXPECT_SAME_BITS((insideNegative + noise) - noise, guardInput(insideNegative, noise));
}

TEST(Guard, NaNPassesThrough) {
    EXPECT_TRUE(std::isnan(guardInput(std::numeric_limits<double>::quiet_NaN(), kNoiseOne)));
    EXPECT_TRUE(std::isnan(guardInput(std::numeric_limits<double>::quiet_NaN(), 0.0)));
}

} // namespace
} // namespace mellix::dsp
