// Each shortcut of the optimised path against the library call or the plain
// loop it replaces, over every input class it can receive: the exponent
// arithmetic of the dither (frexp, pow of two) and the guard noise computed ahead in vectorised
// chunks.
#include "dsp/dither.h"
#include "dsp/guard_noise.h"
#include "dsp/output_tile.h"
#include "support/reference_processor.h"
#include "support/sample_types.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace mellix::dsp {
namespace {

std::uint64_t bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

// Doubles of every class: both zeros, every subnormal bit length, every
// biased exponent (with the smallest, largest and random mantissas), both
// infinities, quiet and signalling NaNs with payloads; both signs of each.
std::vector<double> everyExponentClass() {
    std::mt19937_64 rng(7);
    std::vector<double> values;
    const auto add = [&](std::uint64_t pattern) {
        values.push_back(std::bit_cast<double>(pattern));
        values.push_back(std::bit_cast<double>(pattern | (std::uint64_t{1} << 63)));
    };
    const std::uint64_t mantissaMask = (std::uint64_t{1} << 52) - 1;
    add(0);
    for (int length = 1; length <= 52; ++length) {
        const std::uint64_t top = std::uint64_t{1} << (length - 1);
        add(top);
        add(top | (top - 1));
        add(top | (rng() & (top - 1)));
    }
    for (std::uint64_t biased = 1; biased <= 2046; ++biased) {
        add(biased << 52);
        add((biased << 52) | mantissaMask);
        add((biased << 52) | (rng() & mantissaMask));
    }
    add(std::uint64_t{0x7ff} << 52);                              // infinity
    add((std::uint64_t{0x7ff} << 52) | (std::uint64_t{1} << 51)); // quiet NaN
    add((std::uint64_t{0x7ff} << 52) | 1);                        // signalling NaN
    add((std::uint64_t{0x7ff} << 52) | (rng() & mantissaMask) | 1);
    return values;
}

// The dither takes its exponent and its power of two from the bits, not from
// frexp and pow: against the library form on every class of result (every
// exponent frexp can report, zeros, subnormals, infinities, NaN), every float
// class for the float path's rounding, and a spread of generator states.
TEST(ExactExponent, DitherMatchesFrexpAndPowForEveryClass) {
    std::vector<double> inputs = everyExponentClass();
    for (std::uint32_t biased = 0; biased <= 255; ++biased)
        for (const std::uint32_t mantissa : {0u, 1u, 0x400000u, 0x7fffffu, 0x123457u})
            for (const std::uint32_t sign : {0u, 0x80000000u})
                inputs.push_back(std::bit_cast<float>(sign | (biased << 23) | mantissa));
    inputs.push_back(3.4028235677973366e38); // rounds to float infinity
    inputs.push_back(-1e300);
    const std::uint32_t states[] = {1u,          17u,         0x7fffffffu, 0x80000000u,
                                    0x80000001u, 0xffffffffu, 4596240u,    0x2545F491u};
    const auto sameResult = [](double a, double b) { return bits(a) == bits(b); };
    for (const double y : inputs)
        for (const std::uint32_t start : states) {
            std::uint32_t s = start, reference = start;
            const double expected = test::referenceDither(y, reference, true);
            ASSERT_TRUE(sameResult(ditherOutput<float>(y, s), expected))
                << std::hexfloat << y << " " << start;
            s = start;
            reference = start;
            const double expectedDouble = test::referenceDither(y, reference, false);
            ASSERT_TRUE(sameResult(ditherOutput<double>(y, s), expectedDouble))
                << std::hexfloat << y << " " << start;
        }
}

// Both builds of the output loop against the frame-by-frame steps, with
// and without output gain and mix, over random tiles of every class.
template <typename Sample> void expectOutputTilesMatch() {
    std::mt19937_64 rng(21);
    const std::vector<double> classes = everyExponentClass();
    const auto pickSample = [&]() {
        return rng() % 2 ? classes[static_cast<std::size_t>(rng() % classes.size())]
                         : std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
    };
    const double gains[] = {1.0, 2.6, 0.0, -1.0};
    const double wets[] = {1.0, 0.5, 0.0, std::numeric_limits<double>::infinity()};
    for (const double gain : gains)
        for (const double wet : wets)
            for (const std::int32_t n : {1, 3, 4, 5, 17, 128}) {
                BlockCoefficients k{};
                k.outputGain = gain;
                k.wet = wet;
                std::vector<double> wetL(128), wetR(128), dryL(128), dryR(128);
                std::vector<std::uint32_t> dL(128), dR(128);
                for (std::size_t j = 0; j < 128; ++j) {
                    wetL[j] = pickSample();
                    wetR[j] = pickSample();
                    dryL[j] = pickSample();
                    dryR[j] = pickSample();
                    dL[j] = static_cast<std::uint32_t>(rng());
                    dR[j] = static_cast<std::uint32_t>(rng());
                }
                const TileOutput t{wetL.data(), wetR.data(), dryL.data(),
                                   dryR.data(), dL.data(),   dR.data()};
                std::vector<Sample> outL(128), outR(128), baseL(128), baseR(128);
                finishTile<Sample>(t, k, outL.data(), outR.data(), n);
                finishTileBaseline<Sample>(t, k, baseL.data(), baseR.data(), n);
                for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
                    double l = wetL[j];
                    double r = wetR[j];
                    if (gain != 1.0) {
                        l *= gain;
                        r *= gain;
                    }
                    if (wet != 1.0) {
                        l = (l * wet) + ((1.0 - wet) * dryL[j]);
                        r = (r * wet) + ((1.0 - wet) * dryR[j]);
                    }
                    const auto expectedL = static_cast<Sample>(ditherWith<Sample>(l, dL[j]));
                    const auto expectedR = static_cast<Sample>(ditherWith<Sample>(r, dR[j]));
                    for (const Sample actual : {outL[j], baseL[j]})
                        ASSERT_TRUE(std::isnan(expectedL)
                                        ? std::isnan(actual)
                                        : std::memcmp(&actual, &expectedL, sizeof(Sample)) == 0)
                            << j;
                    for (const Sample actual : {outR[j], baseR[j]})
                        ASSERT_TRUE(std::isnan(expectedR)
                                        ? std::isnan(actual)
                                        : std::memcmp(&actual, &expectedR, sizeof(Sample)) == 0)
                            << j;
                }
            }
}

template <typename Sample> class OutputTile : public ::testing::Test {};
TYPED_TEST_SUITE(OutputTile, test::SampleTypes, test::SampleTypeNames);

TYPED_TEST(OutputTile, BothBuildsMatchTheFrameByFrameSteps) {
    expectOutputTilesMatch<TypeParam>();
}

const GuardNoiseTable& guardNoiseTable() {
    static const GuardNoiseTable table;
    return table;
}

void fillGuardNoiseFromTable(std::int32_t& counter, double* noise, std::int32_t n) {
    fillGuardNoiseTabled(guardNoiseTable(), counter, noise, n);
}

// The chunked noise against stepGuardNoise, over more than a whole counter
// period, from starts at and around the wrap and the overflow of c * c, in
// chunks of every size the processing loop uses; every build of the loop
// (the table's is the browser build's).
TEST(GuardNoiseFill, MatchesStepwiseNoiseOverAWholePeriod) {
    const std::int32_t chunks[] = {1, 7, 256};
    const std::int32_t starts[] = {0, kRightCounterStart, kCounterPeriod - 3, kCounterPeriod,
                                   46339};
    for (const auto fill : {&fillGuardNoise, &fillGuardNoiseBaseline, &fillGuardNoiseFromTable})
        for (const std::int32_t chunk : chunks)
            for (const std::int32_t start : starts) {
                std::int32_t stepped = start;
                std::int32_t filled = start;
                std::vector<double> noise(static_cast<std::size_t>(chunk));
                const std::int32_t steps = chunk == 256 ? kCounterPeriod + 1000 : 5000;
                for (std::int32_t done = 0; done < steps; done += chunk) {
                    fill(filled, noise.data(), chunk);
                    for (std::int32_t i = 0; i < chunk; ++i)
                        ASSERT_EQ(bits(noise[static_cast<std::size_t>(i)]),
                                  bits(stepGuardNoise(stepped)))
                            << "start " << start << " step " << done + i;
                    ASSERT_EQ(filled, stepped);
                }
            }
}

// The table holds the hash for every counter a 32-bit integer can hold, not
// only those a counter reaches: every first remainder has its entry.
TEST(GuardNoiseFill, TableGivesTheHashForAnyCounter) {
    const GuardNoiseTable& table = guardNoiseTable();
    for (std::int32_t c = -kCounterPeriod; c <= kCounterPeriod; ++c)
        ASSERT_EQ(table.index(c), noiseIndex(c)) << c;
    std::uint32_t r = 1;
    for (int i = 0; i < 1000000; ++i) {
        r = r * 1664525u + 1013904223u;
        const auto c = static_cast<std::int32_t>(r);
        ASSERT_EQ(table.index(c), noiseIndex(c)) << c;
    }
    for (const std::int32_t c :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
        ASSERT_EQ(table.index(c), noiseIndex(c)) << c;
}

} // namespace
} // namespace mellix::dsp
