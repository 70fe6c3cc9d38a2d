// The optimised signal path against the plain reference, bit for bit: long
// seeded runs of random blocks (every parameter class, odd sample rates,
// block sizes around the loop's boundaries, both paths, in place, NaN and
// infinite samples), first on dsp::processBlock, then through the loaded
// plug-in's AEffect record.
#include "support/hosts.h"
#include "support/random_session.h"
#include "support/reference_processor.h"

#include "dsp/processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace mellix::test {
namespace {

const char* const kLayouts[] = {"", " in place", " shifted forward", " shifted back", " crossed"};

std::string describe(const BlockPlan& p, int block) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "block %d: %s%s, %d frames, rate %a, strength %a, output %a, dryWet %a", block,
                  p.doublePath ? "double" : "float", kLayouts[static_cast<int>(p.layout)], p.frames,
                  static_cast<double>(p.sampleRate), static_cast<double>(p.strength),
                  static_cast<double>(p.output), static_cast<double>(p.dryWet));
    return text;
}

// Bit for bit, except that any NaN matches any NaN: which of two NaN
// operands an arithmetic step passes on (sign, payload) follows the operand
// order the compiler picks for a commutative operation, which C++ leaves
// open, in the reference as much as in the optimised path.
template <typename Sample> bool sameSample(Sample expected, Sample actual) {
    if (std::isnan(expected) && std::isnan(actual))
        return true;
    return std::memcmp(&expected, &actual, sizeof(Sample)) == 0;
}

template <typename Sample>
void expectSameSamples(const std::vector<Sample>& expected, const std::vector<Sample>& actual,
                       const char* channel, const std::string& where) {
    ASSERT_EQ(expected.size(), actual.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(sameSample(expected[i], actual[i]))
            << where << ", " << channel << " frame " << i << ": expected "
            << static_cast<double>(expected[i]) << " got " << static_cast<double>(actual[i]);
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void expectSameState(const ReferenceState& ref, const dsp::ProcessorState& dsp,
                     const std::string& where) {
    ASSERT_EQ(ref.ditherState, dsp.ditherState) << where;
    for (std::size_t s = 0; s < 5; ++s) {
        ASSERT_TRUE(sameBits(ref.left[s].lastSample, dsp.left[s].lastSample)) << where << " L" << s;
        ASSERT_TRUE(sameBits(ref.left[s].gain, dsp.left[s].gain)) << where << " L" << s;
        ASSERT_TRUE(sameBits(ref.right[s].lastSample, dsp.right[s].lastSample))
            << where << " R" << s;
        ASSERT_TRUE(sameBits(ref.right[s].gain, dsp.right[s].gain)) << where << " R" << s;
    }
}

// The channel buffers of one call and the four pointers into them, laid out
// as the plan says: outputs apart from the inputs, the same arrays, the same
// buffers shifted by a few frames either way, or left and right crossed.
template <typename Sample> struct CallBuffers {
    static constexpr std::size_t kShift = 3;
    std::vector<Sample> left, right, outLeft, outRight;
    Sample *inL = nullptr, *inR = nullptr, *outL = nullptr, *outR = nullptr;

    CallBuffers(const std::vector<Sample>& l, const std::vector<Sample>& r, Layout layout) {
        const std::size_t n = l.size();
        left.assign(n + kShift, Sample{});
        right.assign(n + kShift, Sample{});
        std::copy(l.begin(), l.end(), left.begin() + (layout == Layout::ShiftedBack ? kShift : 0));
        std::copy(r.begin(), r.end(), right.begin() + (layout == Layout::ShiftedBack ? kShift : 0));
        switch (layout) {
        case Layout::Separate:
            outLeft.assign(n, Sample{});
            outRight.assign(n, Sample{});
            point(left.data(), right.data(), outLeft.data(), outRight.data());
            break;
        case Layout::InPlace:
            point(left.data(), right.data(), left.data(), right.data());
            break;
        case Layout::ShiftedForward:
            point(left.data(), right.data(), left.data() + kShift, right.data() + kShift);
            break;
        case Layout::ShiftedBack:
            point(left.data() + kShift, right.data() + kShift, left.data(), right.data());
            break;
        case Layout::Crossed:
            point(left.data(), right.data(), right.data(), left.data());
            break;
        }
    }

    void point(Sample* il, Sample* ir, Sample* ol, Sample* orr) {
        inL = il;
        inR = ir;
        outL = ol;
        outR = orr;
    }
};

// Runs one block through both, on identically laid out copies, and compares
// every buffer afterwards; `process` is the optimised side.
template <typename Sample, typename Process>
void compareBlock(RandomSession& session, const BlockPlan& plan, ReferenceState& ref,
                  Process&& process, const std::string& where) {
    std::vector<Sample> inL, inR;
    session.fill(inL, inR, plan.frames);
    CallBuffers<Sample> expected(inL, inR, plan.layout);
    CallBuffers<Sample> actual(inL, inR, plan.layout);
    referenceProcess<Sample>(ref, expected.inL, expected.inR, expected.outL, expected.outR,
                             plan.frames, plan.sampleRate, plan.strength, plan.output, plan.dryWet);
    process(actual.inL, actual.inR, actual.outL, actual.outR);
    expectSameSamples(expected.left, actual.left, "left buffer", where);
    expectSameSamples(expected.right, actual.right, "right buffer", where);
    expectSameSamples(expected.outLeft, actual.outLeft, "left output", where);
    expectSameSamples(expected.outRight, actual.outRight, "right output", where);
}

struct OracleRun {
    std::uint64_t seed;
    int blocks;
    std::int32_t floatLeft, floatRight, doubleLeft, doubleRight; // counter starts
};

class ProcessBlockMatchesReference : public ::testing::TestWithParam<OracleRun> {};

TEST_P(ProcessBlockMatchesReference, BitForBit) {
    const OracleRun run = GetParam();
    RandomSession session(run.seed);
    ReferenceState ref;
    ref.floatPath = {run.floatLeft, run.floatRight};
    ref.doublePath = {run.doubleLeft, run.doubleRight};
    dsp::ProcessorState state;
    dsp::NoiseCounterPair floatCounters, doubleCounters;
    floatCounters.left = run.floatLeft;
    floatCounters.right = run.floatRight;
    doubleCounters.left = run.doubleLeft;
    doubleCounters.right = run.doubleRight;
    for (int block = 0; block < run.blocks; ++block) {
        const BlockPlan plan = session.next();
        const std::string where = describe(plan, block);
        const dsp::BlockCoefficients k =
            dsp::blockCoefficients(plan.sampleRate, plan.strength, plan.output, plan.dryWet);
        if (plan.doublePath)
            compareBlock<double>(
                session, plan, ref,
                [&](const double* il, const double* ir, double* ol, double* orr) {
                    dsp::processBlock<double>(state, il, ir, ol, orr, plan.frames, k,
                                              doubleCounters);
                },
                where);
        else
            compareBlock<float>(
                session, plan, ref,
                [&](const float* il, const float* ir, float* ol, float* orr) {
                    dsp::processBlock<float>(state, il, ir, ol, orr, plan.frames, k, floatCounters);
                },
                where);
        if (HasFatalFailure())
            return;
        expectSameState(ref, state, where);
        ASSERT_EQ(ref.floatPath.left, floatCounters.left.load()) << where;
        ASSERT_EQ(ref.floatPath.right, floatCounters.right.load()) << where;
        ASSERT_EQ(ref.doublePath.left, doubleCounters.left.load()) << where;
        ASSERT_EQ(ref.doublePath.right, doubleCounters.right.load()) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ProcessBlockMatchesReference,
                         ::testing::Values(OracleRun{1, 1500, 0, 850010, 0, 850010},
                                           OracleRun{2, 1500, 1699000, 46000, 1700021, 0},
                                           OracleRun{3, 1500, 33, 1700020, 46340, 850010},
                                           OracleRun{4, 1500, 0, 850010, 1698700, 1699990}),
                         [](const ::testing::TestParamInfo<OracleRun>& info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

// The same comparison through the loaded module, as a host drives it. The
// test runs in a fresh process, so the module's counters start from their
// load values, as the reference's do.
TEST(PluginMatchesReference, BitForBitThroughTheRecord) {
    Vst2Module library(pluginPath());
    ASSERT_TRUE(library.loaded()) << library.error();
    Instance instance(library.entry());
    ASSERT_TRUE(instance);
    AEffect* fx = instance.effect();
    RandomSession session(99);
    ReferenceState ref;
    for (int block = 0; block < 800; ++block) {
        const BlockPlan plan = session.next();
        const std::string where = describe(plan, block);
        instance.dispatch(effSetSampleRate, 0, 0, nullptr, plan.sampleRate);
        instance.setParameter(0, plan.strength);
        instance.setParameter(1, plan.output);
        instance.setParameter(2, plan.dryWet);
        if (plan.doublePath)
            compareBlock<double>(
                session, plan, ref,
                [&](const double* il, const double* ir, double* ol, double* orr) {
                    double* in[2] = {const_cast<double*>(il), const_cast<double*>(ir)};
                    double* out[2] = {ol, orr};
                    fx->processDoubleReplacing(fx, in, out, plan.frames);
                },
                where);
        else
            compareBlock<float>(
                session, plan, ref,
                [&](const float* il, const float* ir, float* ol, float* orr) {
                    float* in[2] = {const_cast<float*>(il), const_cast<float*>(ir)};
                    float* out[2] = {ol, orr};
                    fx->processReplacing(fx, in, out, plan.frames);
                },
                where);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace mellix::test
