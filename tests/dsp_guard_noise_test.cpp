// The guard noise: counter steps, the wrapping hash, the O(1) advance and
// the lock-free reservation of a block's steps on a shared counter.
#include "dsp/guard_noise.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

namespace mellix::dsp {
namespace {

constexpr std::int32_t kMaxSteps = std::numeric_limits<std::int32_t>::max();

struct NoiseStep {
    std::int32_t count; // the counter after the step
    std::int32_t index; // the hashed noise index for that count
};

void expectSequence(std::int32_t start, const std::vector<NoiseStep>& steps) {
    std::int32_t counter = start;
    for (const NoiseStep& step : steps) {
        const double noise = stepGuardNoise(counter);
        EXPECT_EQ(counter, step.count);
        EXPECT_EQ(noiseIndex(counter), step.index) << "count " << counter;
        EXPECT_SAME_BITS((static_cast<double>(step.index) * 1e-8) * 1e-8, noise);
    }
}

TEST(GuardNoise, LeftCounterFromZero) {
    expectSequence(kLeftCounterStart, {{1, 1}, {2, 2}, {3, 15}, {4, 16}, {5, 8}, {6, 4}});
}

TEST(GuardNoise, RightCounterFromItsStart) {
    expectSequence(kRightCounterStart, {{850011, 4}, {850012, 16}, {850013, 1}});
}

TEST(GuardNoise, NoiseValueIsTwoMultiplications) {
    EXPECT_SAME_BITS(1.0000000000000001e-16, noiseForCount(1));
    EXPECT_NE(noiseForCount(1), 1e-16);
    EXPECT_SAME_BITS(1.6000000000000002e-15, noiseForCount(4)); // index 16, the largest
}

// 46341 squared overflows 32 bits; the hash must follow the two's-complement
// wrap and truncating remainders that keep the dividend's sign.
TEST(GuardNoise, WrappingSquareAndNegativeRemainders) {
    const std::int32_t square = wrappingSquare(46341);
    EXPECT_EQ(square, -2147479015);
    const std::int32_t r1 = square % 170003;
    EXPECT_EQ(r1, -1119);
    const std::int32_t r2 = wrappingSquare(r1) % 17011;
    EXPECT_EQ(r2, 10358);
    const std::int32_t r3 = (r2 * r2) % 1709;
    EXPECT_EQ(r3, 562);
    const std::int32_t r4 = (r3 * r3) % 173;
    EXPECT_EQ(r4, 119);
    EXPECT_EQ((r4 * r4) % 17, 0);
    EXPECT_EQ(noiseIndex(46341), 0);
    EXPECT_SAME_BITS(0.0, noiseForCount(46341));
    // The second square overflows too once the first remainder is large.
    EXPECT_EQ(wrappingSquare(170002), -1164091068);
}

TEST(GuardNoise, TopOfRangeWrapsBackToOne) {
    EXPECT_EQ(noiseIndex(kCounterPeriod), 13);
    std::int32_t counter = kCounterPeriod - 1;
    stepGuardNoise(counter);
    EXPECT_EQ(counter, kCounterPeriod);
    stepGuardNoise(counter);
    EXPECT_EQ(counter, 1);
}

TEST(GuardNoise, ThirtyFourthStepGivesNoNoise) {
    std::int32_t counter = kLeftCounterStart;
    double noise = -1.0;
    for (int i = 0; i < 34; ++i)
        noise = stepGuardNoise(counter);
    EXPECT_EQ(counter, 34);
    EXPECT_SAME_BITS(0.0, noise);
}

// How often each index occurs over one full period, from an independent
// calculation in arbitrary-precision arithmetic reduced to 32 bits.
TEST(GuardNoise, IndexCountsOverOnePeriod) {
    std::array<std::int32_t, 17> counts{};
    for (std::int32_t c = 1; c <= kCounterPeriod; ++c) {
        const std::int32_t r = noiseIndex(c);
        ASSERT_GE(r, 0) << "count " << c;
        ASSERT_LE(r, 16) << "count " << c;
        ++counts[static_cast<std::size_t>(r)];
    }
    const std::array<std::int32_t, 17> expected{126179, 225272, 192396, 0,      173958, 0,
                                                0,      0,      152800, 215148, 0,      0,
                                                0,      121060, 0,      222256, 270952};
    EXPECT_EQ(counts, expected);
}

// Compares the O(1) advance with one-at-a-time stepping after every step, over
// more than two periods, so every wrap position and both starts are covered.
TEST(CounterAdvance, MatchesSteppingOneAtATime) {
    for (const std::int32_t start : {kLeftCounterStart, kRightCounterStart}) {
        std::int32_t stepped = start;
        EXPECT_EQ(advanceCount(start, 0), start);
        for (std::int32_t steps = 1; steps <= 2 * kCounterPeriod + 10; ++steps) {
            stepped = nextCount(stepped);
            ASSERT_EQ(advanceCount(start, steps), stepped)
                << "from " << start << " after " << steps << " steps";
        }
    }
}

struct AdvanceCase {
    std::int32_t start;
    std::int32_t steps;
    std::int32_t expected;
};

void PrintTo(const AdvanceCase& c, std::ostream* os) {
    *os << c.steps << " steps from " << c.start;
}

class CounterAdvanceCases : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(CounterAdvanceCases, LandsOn) {
    const AdvanceCase& c = GetParam();
    EXPECT_EQ(advanceCount(c.start, c.steps), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CounterAdvanceCases,
    ::testing::Values(AdvanceCase{0, 1, 1}, AdvanceCase{0, kCounterPeriod, kCounterPeriod},
                      AdvanceCase{0, kCounterPeriod + 1, 1},
                      AdvanceCase{kRightCounterStart, 850011, kCounterPeriod},
                      AdvanceCase{kRightCounterStart, 850012, 1}, AdvanceCase{kCounterPeriod, 1, 1},
                      AdvanceCase{kCounterPeriod - 1, 3, 2},
                      AdvanceCase{kRightCounterStart, -5, kRightCounterStart},
                      // The largest frame count a host can send must not overflow.
                      AdvanceCase{0, kMaxSteps, 357124},
                      AdvanceCase{kCounterPeriod, kMaxSteps, 357124},
                      AdvanceCase{kRightCounterStart, kMaxSteps, 1207134}));

TEST(CounterReservation, ClaimsConsecutiveRangesAcrossTheWrap) {
    std::atomic<std::int32_t> counter{kCounterPeriod - 2};
    EXPECT_EQ(reserveCounterSteps(counter, 5), kCounterPeriod - 2);
    EXPECT_EQ(counter.load(), 3);
    EXPECT_EQ(reserveCounterSteps(counter, 1), 3);
    EXPECT_EQ(counter.load(), 4);
}

// Threads reserve blocks of assorted sizes on one counter, starting close to
// the wrap. Every count in the union of their ranges must be claimed exactly
// once, and the ranges must chain without gaps from the start to the end.
TEST(CounterReservation, ConcurrentReservationsTileTheSequence) {
    constexpr int kThreads = 6;
    constexpr int kBlocksPerThread = 2000;
    constexpr std::int32_t kStart = kCounterPeriod - 50000;
    std::atomic<std::int32_t> counter{kStart};
    struct Claim {
        std::int32_t start;
        std::int32_t steps;
    };
    std::vector<std::vector<Claim>> claims(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&counter, &claims, t] {
            for (int b = 0; b < kBlocksPerThread; ++b) {
                const std::int32_t steps = 1 + (b * 7 + t * 13) % 64;
                claims[static_cast<std::size_t>(t)].push_back(
                    {reserveCounterSteps(counter, steps), steps});
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<bool> claimed(static_cast<std::size_t>(kCounterPeriod) + 1, false);
    std::map<std::int32_t, std::int32_t> stepsByStart;
    std::int64_t totalSteps = 0;
    for (const auto& perThread : claims) {
        for (const Claim& claim : perThread) {
            std::int32_t c = claim.start;
            for (std::int32_t i = 0; i < claim.steps; ++i) {
                c = nextCount(c);
                ASSERT_FALSE(claimed[static_cast<std::size_t>(c)]) << "count " << c << " twice";
                claimed[static_cast<std::size_t>(c)] = true;
            }
            ASSERT_TRUE(stepsByStart.emplace(claim.start, claim.steps).second);
            totalSteps += claim.steps;
        }
    }
    ASSERT_LT(totalSteps, kCounterPeriod); // so no count may legitimately repeat

    std::int32_t position = kStart;
    std::size_t chained = 0;
    for (auto it = stepsByStart.find(position); it != stepsByStart.end();
         it = stepsByStart.find(position)) {
        position = advanceCount(position, it->second);
        ++chained;
    }
    EXPECT_EQ(chained, stepsByStart.size());
    EXPECT_EQ(position, counter.load());
    EXPECT_EQ(position, advanceCount(kStart, static_cast<std::int32_t>(totalSteps)));
}

// Each test runs in a fresh process, so the shared counters hold their load
// values here.
TEST(ProcessWideCounters, StartAtTheirLoadValuesOnePairPerPath) {
    EXPECT_EQ(floatPathCounters().left.load(), 0);
    EXPECT_EQ(floatPathCounters().right.load(), 850010);
    EXPECT_EQ(doublePathCounters().left.load(), 0);
    EXPECT_EQ(doublePathCounters().right.load(), 850010);
    EXPECT_NE(&floatPathCounters(), &doublePathCounters());
}

} // namespace
} // namespace mellix::dsp
