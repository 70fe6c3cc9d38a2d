// One NaN or infinite frame, or one block with NaN parameters, must not
// poison the effect: the bad sample passes through, and from the next finite
// frame on the output is what it would have been without the bad one.
#include "dsp/processor.h"
#include "support/dsp_blocks.h"
#include "support/sample_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace mellix::dsp {
namespace {

using test::process;
using test::Stereo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const BlockCoefficients kFull = blockCoefficients(44100.0f, 1.0f, 1.0f, 1.0f);

// A state that has been running, so gains and last samples are not trivial.
template <typename Sample> struct Running {
    ProcessorState state;
    NoiseCounterPair counters;
    Running() { process(state, test::testSignal<Sample>(300, 21), kFull, counters); }
};

void expectPassedThrough(double bad, double out, const char* side) {
    if (std::isnan(bad))
        EXPECT_TRUE(std::isnan(out)) << side << ": " << out;
    else
        EXPECT_SAME_BITS(bad, out) << side; // an infinity keeps its sign
}

struct BadFrame {
    double left, right;
};

void PrintTo(const BadFrame& c, std::ostream* os) {
    *os << c.left << " and " << c.right;
}

const BadFrame kBadFrames[] = {
    {kNaN, kNaN}, {kInf, -kInf}, {-kInf, kNaN}, {kNaN, 0.3}, {-0.4, kInf}};

template <typename Sample> class BadFrameCases : public ::testing::Test {
  protected:
    // The state after the bad frame must be the running state with each bad
    // channel's chain untouched; a finite channel beside it advances as usual,
    // which a copy fed zero on the bad side shows.
    static void check(const BadFrame& bad) {
        Running<Sample> run;
        const ProcessorState before = run.state;

        ProcessorState expected = before;
        NoiseCounterPair expectedCounters;
        test::copyCounters(expectedCounters, run.counters);
        Stereo<Sample> substitute(1);
        substitute.left[0] = std::isfinite(bad.left) ? static_cast<Sample>(bad.left) : Sample(0);
        substitute.right[0] = std::isfinite(bad.right) ? static_cast<Sample>(bad.right) : Sample(0);
        const Stereo<Sample> substituteOut = process(expected, substitute, kFull, expectedCounters);
        if (!std::isfinite(bad.left))
            expected.left = before.left;
        if (!std::isfinite(bad.right))
            expected.right = before.right;

        Stereo<Sample> frame(1);
        frame.left[0] = static_cast<Sample>(bad.left);
        frame.right[0] = static_cast<Sample>(bad.right);
        const Stereo<Sample> out = process(run.state, frame, kFull, run.counters);
        test::expectSameState(expected, run.state);

        if (std::isfinite(bad.left))
            EXPECT_SAME_BITS(substituteOut.left[0], out.left[0]);
        else
            expectPassedThrough(bad.left, out.left[0], "left");
        if (std::isfinite(bad.right))
            EXPECT_SAME_BITS(substituteOut.right[0], out.right[0]);
        else
            expectPassedThrough(bad.right, out.right[0], "right");

        // From here both carry on alike, bit for bit.
        const Stereo<Sample> after = test::testSignal<Sample>(200, 22);
        test::expectSameOutput(process(expected, after, kFull, expectedCounters),
                               process(run.state, after, kFull, run.counters));
        test::expectSameState(expected, run.state);
    }
};

TYPED_TEST_SUITE(BadFrameCases, test::SampleTypes, test::SampleTypeNames);

TYPED_TEST(BadFrameCases, PassThroughAndLeaveNoTrace) {
    for (const BadFrame& bad : kBadFrames) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        TestFixture::check(bad);
    }
}

struct BadParameters {
    const char* what;
    float strength, output, dryWet;
};

void PrintTo(const BadParameters& c, std::ostream* os) {
    *os << "NaN " << c.what;
}

const float kNaNf = std::numeric_limits<float>::quiet_NaN();

const BadParameters kBadParameters[] = {{"strength", kNaNf, 1.0f, 1.0f},
                                        {"output", 1.0f, kNaNf, 1.0f},
                                        {"dry/wet", 1.0f, 1.0f, kNaNf},
                                        {"all", kNaNf, kNaNf, kNaNf}};

template <typename Sample> class BadParameterBlock : public ::testing::Test {
  protected:
    // A NaN strength makes every stage update NaN: each stage keeps its gain
    // and still follows its finite input, which is exactly what a strength-0
    // block does to it. Output level and dry/wet never reach the stages.
    static void check(const BadParameters& p) {
        Running<Sample> run;
        const ProcessorState before = run.state;
        const Stereo<Sample> block = test::testSignal<Sample>(16, 23);

        ProcessorState expected = before;
        NoiseCounterPair expectedCounters;
        test::copyCounters(expectedCounters, run.counters);
        process(expected, block,
                blockCoefficients(44100.0f, std::isnan(p.strength) ? 0.0f : p.strength,
                                  std::isnan(p.output) ? 1.0f : p.output,
                                  std::isnan(p.dryWet) ? 1.0f : p.dryWet),
                expectedCounters);

        const Stereo<Sample> out =
            process(run.state, block, blockCoefficients(44100.0f, p.strength, p.output, p.dryWet),
                    run.counters);
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            EXPECT_TRUE(std::isnan(out.left[i])) << p.what << " frame " << i;
            EXPECT_TRUE(std::isnan(out.right[i])) << p.what << " frame " << i;
        }
        test::expectSameState(expected, run.state);
        if (std::isnan(p.strength)) {
            for (std::size_t i = 0; i < kStagesPerChannel; ++i) {
                EXPECT_SAME_BITS(before.left[i].gain, run.state.left[i].gain);
                EXPECT_SAME_BITS(before.right[i].gain, run.state.right[i].gain);
            }
        }

        const Stereo<Sample> after = test::testSignal<Sample>(200, 24);
        test::expectSameOutput(process(expected, after, kFull, expectedCounters),
                               process(run.state, after, kFull, run.counters));
    }
};

TYPED_TEST_SUITE(BadParameterBlock, test::SampleTypes, test::SampleTypeNames);

TYPED_TEST(BadParameterBlock, KeepsTheGainsAndLeavesNoTrace) {
    for (const BadParameters& p : kBadParameters) {
        SCOPED_TRACE(::testing::PrintToString(p));
        TestFixture::check(p);
    }
}

} // namespace
} // namespace mellix::dsp
