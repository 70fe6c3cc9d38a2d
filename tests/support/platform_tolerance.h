// How far a processed sample may lie from the Linux build's value on a
// platform whose C library computes sin differently. Everything else the
// plug-in computes (guard noise, gains at strength 0, mixes, dither, texts,
// chunks) is IEEE double arithmetic and must match bit for bit; only the
// sine of the gain stages may differ, by at most one unit in its last place.
//
// The bound, for one sample of a block whose input never exceeds A in
// magnitude, with S = 24 * strength^2 (the stages' slew scale):
//
// 1. |sin| <= 1, so one unit in its last place is at most u = 2^-53. A stage
//    feeds (1 - sin) into its gain with weight r (the follow rate) and keeps
//    the old gain with weight 1 - r; the shifts of all earlier frames decay
//    geometrically and sum to at most r * u / r = u. One more u covers the
//    stage's own products rounding the other way once their inputs differ.
// 2. A stage input that is off by e (now and one frame ago) moves the sine's
//    argument by at most 2*S*e, and by the same geometric sum the gain by at
//    most 2*S*e. Its output x*g (|x| <= A, since every gain lies in [0, 1])
//    is then off by at most e*(1 + 2*S*A) + 2*u*A.
// 3. Five stages: E = 2*u*A * sum_{k=0..4} (1 + 2*S*A)^k, scaled by the
//    output gain (output * (1 + 1.6 * strength^2)); the wet share is at most
//    1 and the dry share is exact.
// 4. The dither adds just under one unit of the output format, scaled to the
//    result's binary exponent. Where the deviation moves a result across a
//    power of two, that scale halves or doubles: at most one more unit of the
//    output format. Rounding the result to that format: one unit more.
//
// So |actual - linux| <= E + 2 * ulp(|linux| + E) in the output format. For
// float output E stays far below one float unit, so in practice the samples
// differ by at most one or two units in the last place.
//
// On Linux (glibc) the golden values are the build's own, and the bound is 0.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <type_traits>

namespace mellix::test {

#if defined(_WIN32)
inline constexpr bool kSineMayDifferFromLinux = true;
#else
inline constexpr bool kSineMayDifferFromLinux = false;
#endif

struct SineDeviationCase {
    double strength; // the parameter values of the block
    double output;
    double inputPeak; // the largest input magnitude of the whole run so far
};

// One unit in the last place of the type Sample at magnitude |value|.
template <typename Sample> double unitInLastPlace(double value) {
    const auto magnitude = static_cast<Sample>(std::fabs(value));
    if (!std::isfinite(magnitude))
        return 0.0;
    const Sample next = std::nextafter(magnitude, std::numeric_limits<Sample>::infinity());
    return static_cast<double>(next) - static_cast<double>(magnitude);
}

// E / (A * output gain): also bounds the deviation of any stage's gain, as
// stage k's gain is off by at most 2*u + 2*S*E_{k-1}, which this sum covers.
inline double gainDeviationBound(const SineDeviationCase& c) {
    if (!kSineMayDifferFromLinux || c.strength == 0.0)
        return 0.0;
    constexpr double sineUlp = 0x1p-53;
    const double slewScale = 24.0 * c.strength * c.strength;
    const double growth = 1.0 + 2.0 * slewScale * c.inputPeak;
    double sum = 0.0;
    double power = 1.0;
    for (int stage = 0; stage < 5; ++stage) {
        sum += power;
        power *= growth;
    }
    return 2.0 * sineUlp * sum;
}

// E of the derivation above: the deviation before dither and rounding.
inline double chainDeviationBound(const SineDeviationCase& c) {
    const double outputGain = std::fabs(c.output) * (1.0 + 1.6 * c.strength * c.strength);
    return c.inputPeak * gainDeviationBound(c) * outputGain;
}

// The largest |actual - linux| allowed for one output sample.
template <typename Sample> double sineTolerance(const SineDeviationCase& c, double linuxValue) {
    static_assert(std::is_floating_point_v<Sample>);
    if (!kSineMayDifferFromLinux || c.strength == 0.0)
        return 0.0;
    const double chain = chainDeviationBound(c);
    return chain + 2.0 * unitInLastPlace<Sample>(std::fabs(linuxValue) + chain);
}

// True when actual is the Linux value or, where the sine may differ, within
// the bound. NaN matches NaN; infinities must match exactly.
template <typename Sample>
bool matchesLinux(Sample actual, Sample linuxValue, const SineDeviationCase& c) {
    const double bound = sineTolerance<Sample>(c, static_cast<double>(linuxValue));
    if (bound == 0.0) // bit for bit: tells -0 from +0 and one NaN from another
        return std::memcmp(&actual, &linuxValue, sizeof(Sample)) == 0;
    if (std::isnan(actual) || std::isnan(linuxValue))
        return std::isnan(actual) && std::isnan(linuxValue);
    if (actual == linuxValue)
        return true;
    if (!std::isfinite(actual) || !std::isfinite(linuxValue))
        return false;
    const double deviation =
        std::fabs(static_cast<double>(actual) - static_cast<double>(linuxValue));
    return deviation <= bound;
}

// For a test that compares one value with the Linux build's: bit for bit
// where the bound is 0 (always on Linux), else within the bound, e.g.
//   EXPECT_TRUE(withinLinuxBound(linuxValue, actual, sineTolerance<float>(c, linuxValue)));
inline ::testing::AssertionResult withinLinuxBound(double linuxValue, double actual, double bound) {
    const bool same = bound == 0.0 ? std::memcmp(&linuxValue, &actual, sizeof actual) == 0
                                   : std::fabs(actual - linuxValue) <= bound;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::setprecision(17) << actual << " differs from the Linux build's " << linuxValue
           << " by " << std::fabs(actual - linuxValue) << ", allowed " << bound;
}

} // namespace mellix::test
