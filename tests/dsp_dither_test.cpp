// The output dither: the xorshift sequence, where the exponent comes from in
// each path, the size of the offset and what happens at the extremes.
#include "dsp/dither.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace mellix::dsp {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Undoes s ^= s << shift (or >> shift) by re-applying it until every bit is
// recovered: lets a test choose the state the generator steps to.
std::uint32_t undoLeft(std::uint32_t s, int shift) {
    std::uint32_t x = s;
    for (int i = 0; i < 32 / shift; ++i)
        x = s ^ (x << shift);
    return x;
}
std::uint32_t undoRight(std::uint32_t s, int shift) {
    std::uint32_t x = s;
    for (int i = 0; i < 32 / shift; ++i)
        x = s ^ (x >> shift);
    return x;
}
std::uint32_t stateBefore(std::uint32_t next) {
    return undoLeft(undoRight(undoLeft(next, 5), 17), 13);
}

TEST(Dither, XorshiftSequenceFromSeventeen) {
    std::uint32_t s = kDitherSeed;
    for (const std::uint32_t expected : {4596240u, 1150042706u, 1409999377u, 22020245u}) {
        s = xorshiftStep(s);
        EXPECT_EQ(s, expected);
    }
    EXPECT_EQ(xorshiftStep(stateBefore(0xFFFFFFFFu)), 0xFFFFFFFFu);
}

// A zero result has exponent 0; these are the dither values of a fresh
// instance's first frame, left then right.
TEST(Dither, ZeroSampleFromTheSeed) {
    struct Path {
        double (*dither)(double, std::uint32_t&);
        double left, right;
    };
    for (const Path& path :
         {Path{&ditherOutput<float>, -5.435278141659311e-08, -2.5299364429992164e-08},
          Path{&ditherOutput<double>, -1.0870556283318622e-16, -5.059872885998433e-17}}) {
        for (const double zero : {0.0, -0.0}) {
            std::uint32_t s = kDitherSeed;
            EXPECT_SAME_BITS(path.left, path.dither(zero, s));
            EXPECT_EQ(s, 4596240u);
            EXPECT_SAME_BITS(path.right, path.dither(zero, s));
            EXPECT_EQ(s, 1150042706u);
        }
    }
    EXPECT_SAME_BITS(-5.4352782e-08f, static_cast<float>(-5.435278141659311e-08));
    EXPECT_SAME_BITS(-2.5299364e-08f, static_cast<float>(-2.5299364429992164e-08));
}

// Just below 1.0 the float path sees 1.0 (exponent 1) once the value is
// rounded to float, the double path sees the value itself (exponent 0); the
// offset is added to the unrounded value in both.
TEST(Dither, ExponentFromTheRoundedFloatOnlyInTheFloatPath) {
    const double y = 1.0 - 0x1p-30;
    std::uint32_t s = kDitherSeed;
    EXPECT_SAME_BITS(0.99999989036311454, ditherOutput<float>(y, s));
    s = kDitherSeed;
    EXPECT_SAME_BITS(0.99999999906867731, ditherOutput<double>(y, s));
}

struct BoundCase {
    const char* path;
    double (*dither)(double, std::uint32_t&);
    double bound; // the largest offset magnitude for exponent 0
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.path;
}

class DitherBounds : public ::testing::TestWithParam<BoundCase> {};

// The extreme generator outputs give the extreme offsets; 0xFFFFFFFF is the
// farthest from the centre 2^31 - 1, and every offset stays within the bound.
TEST_P(DitherBounds, OffsetStaysWithinOneUnitInTheLastPlace) {
    const BoundCase& c = GetParam();
    std::uint32_t s = stateBefore(0xFFFFFFFFu);
    EXPECT_SAME_BITS(c.bound, c.dither(0.0, s)) << c.path;
    s = stateBefore(1u);
    const double lowest = c.dither(0.0, s);
    EXPECT_LT(lowest, 0.0);
    EXPECT_LE(-lowest, c.bound);

    s = kDitherSeed;
    for (int i = 0; i < 100000; ++i) {
        const double offset = c.dither(0.0, s);
        ASSERT_LE(std::fabs(offset), c.bound) << c.path << " state " << s;
    }

    // The offset scales with the sample's binary exponent.
    for (const double y : {0.75, -0.75, 1.5, 0x1.8p-100, -3e5, 0x1p100}) {
        int exponent = 0;
        std::frexp(y, &exponent);
        s = stateBefore(0xFFFFFFFFu);
        EXPECT_SAME_BITS(std::ldexp(c.bound, exponent) + y, c.dither(y, s)) << c.path << " " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DitherBounds,
    ::testing::Values(BoundCase{"float", &ditherOutput<float>, 5.446936172855673e-08},
                      BoundCase{"double", &ditherOutput<double>, 1.0893872345711347e-16}));

TEST(Dither, NonFiniteSamplesPassAndStillStepTheState) {
    for (auto* dither : {&ditherOutput<float>, &ditherOutput<double>}) {
        std::uint32_t s = kDitherSeed;
        EXPECT_SAME_BITS(kInf, dither(kInf, s));
        EXPECT_EQ(s, 4596240u);
        EXPECT_SAME_BITS(-kInf, dither(-kInf, s));
        EXPECT_EQ(s, 1150042706u);
        EXPECT_TRUE(std::isnan(dither(std::numeric_limits<double>::quiet_NaN(), s)));
        EXPECT_EQ(s, 1409999377u);
    }
}

// In the double path 2^961 has exponent 962, so the power of two overflows:
// the offset is infinite (NaN when the state sits on the centre).
TEST(Dither, DoublePathOverflowsFromTwoToThe961) {
    std::uint32_t s = kDitherSeed; // steps to 4596240, below the centre
    EXPECT_SAME_BITS(-kInf, ditherOutput<double>(0x1p961, s));
    s = kDitherSeed;
    const double below = std::nextafter(0x1p961, 0.0);
    EXPECT_SAME_BITS(1.9490628022799994e+289, ditherOutput<double>(below, s));
    s = stateBefore(2147483647u);
    EXPECT_TRUE(std::isnan(ditherOutput<double>(0x1p961, s)));
}

} // namespace
} // namespace mellix::dsp
