// Whole blocks through processBlock: first frames of a fresh state, a short
// block against values worked out independently, block boundaries, in-place
// buffers, float and double calls sharing one state, and the gain range.
#include "dsp/processor.h"
#include "support/dsp_blocks.h"
#include "support/sample_types.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <type_traits>
#include <vector>

namespace mellix::dsp {
namespace {

using test::forPath;
using test::process;
using test::Stereo;

// Empty on purpose: it only carries the sample type. Each TYPED_TEST on it runs once per entry of
// SampleTypes, and where the expected values differ by type, forPath picks the first argument for
// float and the second for double.
template <typename Sample> class ProcessBlockPath : public ::testing::Test {};
TYPED_TEST_SUITE(ProcessBlockPath, test::SampleTypes, test::SampleTypeNames);

// Arguments in order: sample rate, strength, output level, dry/wet.
const BlockCoefficients kDefaults = blockCoefficients(44100.0f, 0.0f, 1.0f, 1.0f);

// The first frame in a fresh process, so the shared counters are at their
// load values; only this path's pair moves.
TYPED_TEST(ProcessBlockPath, FirstFrame) {
    using Sample = TypeParam;
    ProcessorState state;
    const Sample inLeft = Sample(0.5), inRight = Sample(-0.25);
    Sample outLeft = 0, outRight = 0;
    // Pointers go through forPath so that own is bound to the shared pair itself. The next line
    // swaps the arguments and thereby gets the pair of the path not under test.
    NoiseCounterPair& own = *forPath<Sample>(&floatPathCounters(), &doublePathCounters());
    const NoiseCounterPair& other = *forPath<Sample>(&doublePathCounters(), &floatPathCounters());
    processBlock<Sample>(state, &inLeft, &inRight, &outLeft, &outRight, 1, kDefaults, own);
    // Floats just below 0.5 are 2^-25 apart, so this value lies two steps under the input; the
    // double path returns 0.5 unchanged. Differences this small are why the comparison is on bits.
    EXPECT_SAME_BITS(forPath<Sample>(0.5f - 0x1p-24f, 0.5), outLeft); // 0.49999994 in a float
    EXPECT_SAME_BITS(forPath<Sample>(-0.25f, -0.24999999999999961), outRight);
    // One frame moves each counter by one: left from 0 to 1, right from 850010 to 850011.
    EXPECT_EQ(own.left.load(), 1);
    EXPECT_EQ(own.right.load(), 850011);
    // Holds only while the other path has not run in this process. Had the other variant of this
    // test gone first, its left counter would already be 1.
    EXPECT_EQ(other.left.load(), 0);
    // One expected value serves both paths, because float and double advance the dither generator
    // alike: one step for left, then one for right.
    EXPECT_EQ(state.ditherState, 1150042706u);
}

// Kept as double so that one case feeds both paths; the float half of the test narrows it first.
struct FrameInput {
    double left, right;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameInput. It makes a failing case print its two inputs instead of raw bytes.
void PrintTo(const FrameInput& c, std::ostream* os) {
    *os << c.left << " and " << c.right;
}

class OutputZeroFirstFrame : public ::testing::TestWithParam<FrameInput> {};

// At output level 0 both working samples become signed zeros, so the first
// frame of a fresh state is the dither alone, whatever the finite input.
TEST_P(OutputZeroFirstFrame, IsTheDitherAlone) {
    // Dry/wet stays at 1 so that no dry input is mixed back in after the output level has zeroed
    // the working samples.
    const BlockCoefficients k = blockCoefficients(44100.0f, 0.0f, 0.0f, 1.0f);
    {
        // Each path gets its own state and counters. Sharing them would start the double half two
        // dither steps late, and its expected values would no longer apply.
        ProcessorState state;
        NoiseCounterPair counters;
        const float inL = static_cast<float>(GetParam().left);
        const float inR = static_cast<float>(GetParam().right);
        // Starting at 1.0 makes an output that was never written fail the comparison.
        float outL = 1.0f, outR = 1.0f;
        processBlock<float>(state, &inL, &inR, &outL, &outR, 1, k, counters);
        EXPECT_SAME_BITS(-5.4352782e-08f, outL);
        EXPECT_SAME_BITS(-2.5299364e-08f, outR);
    }
    {
        ProcessorState state;
        NoiseCounterPair counters;
        double outL = 1.0, outR = 1.0;
        processBlock<double>(state, &GetParam().left, &GetParam().right, &outL, &outR, 1, k,
                             counters);
        // Both paths draw from the same generator states and differ in scale: -5.4352782e-08 above
        // is 5e8 times this value, and the right channel has the same ratio.
        EXPECT_SAME_BITS(-1.0870556283318622e-16, outL);
        EXPECT_SAME_BITS(-5.059872885998433e-17, outR);
    }
}

// The inputs cover both signs of zero, ordinary values, one beyond full scale, and extremes: 1e30
// still fits a float, while -1e-40 becomes a subnormal there.
INSTANTIATE_TEST_SUITE_P(Inputs, OutputZeroFirstFrame,
                         ::testing::Values(FrameInput{0.0, 0.0}, FrameInput{-0.0, -0.0},
                                           FrameInput{0.5, -0.25}, FrameInput{-0.75, 3.0},
                                           FrameInput{1e30, -1e-40}));

// Eight frames at 48 kHz, strength 0.7, output 0.8, dry/wet 0.6, from a fresh
// state and counters, worked out independently of this code.
const std::vector<double> kGoldenInLeft{0.25, -0.5, 0.125, 0.75, -0.0625, 0.03125, -1.0, 0.0};
const std::vector<double> kGoldenInRight{-0.125, 0.5, 0.5, -0.75, 0.0078125, 1.0, 0.0, -0.25};
// The last left input is 0.0, yet its output is about 1.2e-15 and not zero. Values above 1 in the
// right channel show that the output is not clipped.
const Stereo<float> kGoldenFloat = [] {
    Stereo<float> s;
    s.left = {0.30436742305755615f,  -0.5501067042350769f,   0.13072094321250916f,
              0.78697419166564941f,  -0.060898672789335251f, 0.028016641736030579f,
              -0.92927229404449463f, 1.2385340106949613e-15f};
    s.right = {-0.1388867050409317f,    0.53866130113601685f,   0.54052442312240601f,
               -0.80591058731079102f,   0.0077057871967554092f, 1.0474274158477783f,
               1.1135455113607615e-16f, -0.26454776525497437f};
    return s;
}();
// Seventeen significant digits are enough to restore a double exactly, which the bitwise
// comparison depends on; shortening a literal can break the test.
const Stereo<double> kGoldenDouble = [] {
    Stereo<double> s;
    s.left = {0.3043674468008159,   -0.55010669140714219,  0.1307209454575817,
              0.78697412980150683,  -0.060898671355028119, 0.028016641863800387,
              -0.92927225927712653, 1.2385340098090922e-15};
    s.right = {-0.13888670271286285,   0.53866133870064825,   0.54052446839119406,
               -0.80591064515730759,   0.0077057875750332168, 1.0474274057472215,
               1.1135456934183934e-16, -0.26454778835045112};
    return s;
}();
// Gains of the five left stages after the eighth frame. The same table serves the float path,
// since the stages work on doubles and the inputs are identical in both types.
const std::array<double, 5> kGoldenLeftGains{0.93790419694035343, 0.95890029464739046,
                                             0.93387534062472599, 0.89123432979042894,
                                             0.86229356714392424};
const std::array<double, 5> kGoldenRightGains{0.94755955127043778, 0.95279336338190845,
                                              0.95728720061440087, 0.95055688999248789,
                                              0.93560029449391646};

template <typename Sample> Stereo<Sample> goldenInput() {
    Stereo<Sample> in;
    for (std::size_t i = 0; i < kGoldenInLeft.size(); ++i) {
        // Every golden input is a short binary fraction (0.0078125 is 2^-7), so narrowing to float
        // loses nothing and both paths start from equal numbers.
        in.left.push_back(static_cast<Sample>(kGoldenInLeft[i]));
        in.right.push_back(static_cast<Sample>(kGoldenInRight[i]));
    }
    return in;
}

const BlockCoefficients kGoldenK = blockCoefficients(48000.0f, 0.7f, 0.8f, 0.6f);

// Uses local counters instead of the shared pairs, so the result does not depend on which tests
// ran before.
template <typename Sample> void checkGoldenBlock(const Stereo<Sample>& expected) {
    ProcessorState state;
    NoiseCounterPair counters;
    test::expectSameOutput(expected, process(state, goldenInput<Sample>(), kGoldenK, counters));
    EXPECT_EQ(state.ditherState, 3753959065u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_SAME_BITS(kGoldenLeftGains[i], state.left[i].gain) << i;
        EXPECT_SAME_BITS(kGoldenRightGains[i], state.right[i].gain) << i;
    }
    // Eight frames from the starting values: 0 + 8 and 850010 + 8.
    EXPECT_EQ(counters.left.load(), 8);
    EXPECT_EQ(counters.right.load(), 850018);
}

// The two pointers differ in type; forPath returns the one matching TypeParam, and
// checkGoldenBlock deduces its sample type from it.
TYPED_TEST(ProcessBlockPath, ShortBlockMatchesWorkedValues) {
    checkGoldenBlock(*forPath<TypeParam>(&kGoldenFloat, &kGoldenDouble));
}

// Splitting a block into two calls anywhere must not change a single sample:
// the state and the counters carry over exactly.
TEST(ProcessBlock, BlockBoundariesDoNotShow) {
    const Stereo<double> in = goldenInput<double>();
    // Splits run from 1 to 7, so neither part is ever empty.
    for (std::size_t split = 1; split < in.left.size(); ++split) {
        ProcessorState state;
        NoiseCounterPair counters;
        Stereo<double> first, second;
        first.left.assign(in.left.begin(), in.left.begin() + static_cast<long>(split));
        first.right.assign(in.right.begin(), in.right.begin() + static_cast<long>(split));
        second.left.assign(in.left.begin() + static_cast<long>(split), in.left.end());
        second.right.assign(in.right.begin() + static_cast<long>(split), in.right.end());
        // The order of these two calls matters: the second picks up the state and counters that
        // the first leaves behind.
        Stereo<double> out = process(state, first, kGoldenK, counters);
        const Stereo<double> rest = process(state, second, kGoldenK, counters);
        out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
        out.right.insert(out.right.end(), rest.right.begin(), rest.right.end());
        SCOPED_TRACE(split);
        test::expectSameOutput(kGoldenDouble, out);
    }
}

// A long block whose outputs are summed up in a checksum of their bit
// patterns, worked out independently: an ordering slip anywhere in the chain
// shows here even where the short block happens to round alike.
template <typename Sample> Stereo<Sample> lcgSignal(std::size_t frames) {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From 1 the first step
    // gives 1015568748; its top 24 bits are 3967065, so next() returns about -0.26354 and the
    // first left sample is about -0.52709.
    std::uint32_t s = 1;
    const auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / 16777216.0 - 0.5; // exact in a float
    };
    Stereo<Sample> in(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Left is drawn before right in every frame; swapping the draws changes the signal and
        // with it the checksum. Left spans [-1, 1) and right [-0.125, 0.125), and scaling by
        // powers of two keeps both exact.
        in.left[i] = static_cast<Sample>(next() * 2.0);
        in.right[i] = static_cast<Sample>(next() * 0.25);
    }
    return in;
}

template <typename Sample> std::uint64_t outputChecksum(const Stereo<Sample>& out) {
    using Bits = std::conditional_t<sizeof(Sample) == 4, std::uint32_t, std::uint64_t>;
    std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a over the little-endian bytes
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        for (const Sample value : {out.left[i], out.right[i]}) {
            const Bits bits = std::bit_cast<Bits>(value);
            // Shifting takes the low byte first whatever the byte order of the host. A float adds
            // 4 bytes and a double 8, left before right, so the two paths need separate checksums.
            for (std::size_t b = 0; b < sizeof(Bits); ++b) {
                hash ^= (bits >> (8 * b)) & 0xFFu;
                hash *= 0x100000001b3u;
            }
        }
    }
    return hash;
}

template <typename Sample> void checkLongBlock(std::uint64_t checksum, double lastLeft) {
    ProcessorState state;
    NoiseCounterPair counters;
    const Stereo<Sample> out = process(state, lcgSignal<Sample>(4096),
                                       blockCoefficients(32000.0f, 0.9f, 0.8f, 0.6f), counters);
    // The checksum only tells that some output bit differs. The checks after it narrow that down:
    // if the dither state and the gain still match, look at the output steps rather than at the
    // chain.
    EXPECT_EQ(outputChecksum(out), checksum);
    EXPECT_EQ(static_cast<double>(out.left.back()), lastLeft);
    EXPECT_EQ(state.ditherState, 2789088009u);
    EXPECT_EQ(state.right[4].gain, 0.78377168864749736);
}

TYPED_TEST(ProcessBlockPath, LongBlockMatchesWorkedChecksum) {
    checkLongBlock<TypeParam>(forPath<TypeParam>(0x03d3ef678884b448u, 0x21a35b3c46ebd377u),
                              forPath<TypeParam>(-1.1639639139175415, -1.1639638741371909));
}

// At dry/wet 0 the output is the guarded input plus the dither, yet the
// chain still runs: its stages advance exactly as at dry/wet 1.
TYPED_TEST(ProcessBlockPath, DryOnlyStillRunsTheChain) {
    using Sample = TypeParam;
    const Stereo<Sample> in = test::testSignal<Sample>(64, 9);
    ProcessorState dry, wet;
    NoiseCounterPair dryCounters, wetCounters;
    const Stereo<Sample> out =
        process(dry, in, blockCoefficients(44100.0f, 1.0f, 1.0f, 0.0f), dryCounters);
    // The output is dropped; this run exists only to leave a chain to compare with.
    process(wet, in, blockCoefficients(44100.0f, 1.0f, 1.0f, 1.0f), wetCounters);
    test::expectSameChain(wet.left, dry.left, "left");
    test::expectSameChain(wet.right, dry.right, "right");

    // Rebuilds the expected output from the single steps, starting at the same counters and seed
    // as a fresh state.
    std::int32_t countL = kLeftCounterStart, countR = kRightCounterStart;
    std::uint32_t dither = kDitherSeed;
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        const double l = guardInput(static_cast<double>(in.left[i]), stepGuardNoise(countL));
        const double r = guardInput(static_cast<double>(in.right[i]), stepGuardNoise(countR));
        // Both channels share one generator, so left must be dithered before right. The guard
        // noise has a counter per channel and no such tie.
        const double ditheredL = ditherOutput<Sample>(l, dither);
        const double ditheredR = ditherOutput<Sample>(r, dither);
        EXPECT_SAME_BITS(static_cast<Sample>(ditheredL), out.left[i]) << i;
        EXPECT_SAME_BITS(static_cast<Sample>(ditheredR), out.right[i]) << i;
    }
}

TYPED_TEST(ProcessBlockPath, ZeroOrNegativeFramesChangeNothing) {
    using Sample = TypeParam;
    const BlockCoefficients k = blockCoefficients(44100.0f, 1.0f, 1.0f, 1.0f);
    ProcessorState state;
    NoiseCounterPair counters;
    // Moves the state and counters off their starting values first, so that a call which wrongly
    // reset them would be noticed too.
    process(state, test::testSignal<Sample>(32, 5), k, counters);
    const ProcessorState before = state;
    const std::int32_t left = counters.left.load(), right = counters.right.load();
    for (const std::int32_t frames : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        const Stereo<Sample> in(4, Sample(0.5));
        // The -7 marks untouched output: all four samples must still hold it after the call.
        Stereo<Sample> out(4, Sample(-7));
        processBlock<Sample>(state, in.left.data(), in.right.data(), out.left.data(),
                             out.right.data(), frames, k, counters);
        test::expectSameOutput(Stereo<Sample>(4, Sample(-7)), out);
        test::expectSameState(before, state);
        EXPECT_EQ(counters.left.load(), left);
        EXPECT_EQ(counters.right.load(), right);
    }
}

TYPED_TEST(ProcessBlockPath, InPlaceEqualsSeparateArrays) {
    using Sample = TypeParam;
    // Dry/wet below 1 makes the mix need the original input, so overwriting a sample in the shared
    // buffer before its dry value is read would show.
    const BlockCoefficients k = blockCoefficients(44100.0f, 1.0f, 0.9f, 0.7f);
    const Stereo<Sample> in = test::testSignal<Sample>(512, 11);
    ProcessorState separateState, inPlaceState;
    NoiseCounterPair separateCounters, inPlaceCounters;
    const Stereo<Sample> separate = process(separateState, in, k, separateCounters);
    Stereo<Sample> buffer = in;
    processBlock<Sample>(inPlaceState, buffer.left.data(), buffer.right.data(), buffer.left.data(),
                         buffer.right.data(), buffer.frames(), k, inPlaceCounters);
    test::expectSameOutput(separate, buffer);
    test::expectSameState(separateState, inPlaceState);
}

// The stages and the dither state see only guarded inputs, never outputs, so
// a double block after a float block must continue exactly as after a double
// block fed the same samples with the same noise.
TEST(ProcessBlock, FloatThenDoubleContinueOneState) {
    const BlockCoefficients k = blockCoefficients(44100.0f, 0.8f, 1.0f, 1.0f);
    const Stereo<float> firstFloat = test::testSignal<float>(100, 3);
    const Stereo<double> firstDouble = test::testSignal<double>(100, 3);
    const Stereo<double> second = test::testSignal<double>(100, 4);

    ProcessorState mixed;
    NoiseCounterPair floatCounters, doubleCounters;
    process(mixed, firstFloat, k, floatCounters);
    // After 100 frames the float pair stands at 100 and 850110. Without the copy the second block
    // would start its noise at 0 and 850010, unlike the reference.
    test::copyCounters(doubleCounters, floatCounters); // same noise as the reference
    const Stereo<double> mixedOut = process(mixed, second, k, doubleCounters);

    ProcessorState reference;
    NoiseCounterPair referenceCounters;
    process(reference, firstDouble, k, referenceCounters);
    const Stereo<double> referenceOut = process(reference, second, k, referenceCounters);

    test::expectSameOutput(referenceOut, mixedOut);
    test::expectSameState(reference, mixed);
}

struct RangeCase {
    float rate;
    float strength;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "strength " << c.strength << " at " << c.rate << " Hz";
}

class GainRange : public ::testing::TestWithParam<RangeCase> {};

// Frame by frame, including rates where followKeep is negative and strengths
// beyond the nominal range: every stored gain stays within [0, 1].
TEST_P(GainRange, EveryStoredGainStaysWithinZeroAndOne) {
    const BlockCoefficients k = blockCoefficients(GetParam().rate, GetParam().strength, 1.0f, 1.0f);
    const Stereo<double> in = test::testSignal<double>(3000, 7);
    ProcessorState state;
    NoiseCounterPair counters;
    // Blocks of one frame expose the gains after every sample; a longer block would hide an
    // excursion that had ended by its last frame.
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        double outL = 0.0, outR = 0.0;
        processBlock<double>(state, &in.left[i], &in.right[i], &outL, &outR, 1, k, counters);
        // The comparison below is false for NaN as well, so a gain that stopped being a number
        // also fails, at the first frame where it occurs.
        for (const auto* chain : {&state.left, &state.right})
            for (const GainStage& stage : *chain)
                ASSERT_TRUE(stage.gain >= 0.0 && stage.gain <= 1.0)
                    << "gain " << stage.gain << " at frame " << i;
    }
}

// Strengths 2.0 and -1.5 lie outside the nominal range, and the rates reach from 1000 to 192000
// Hz.
INSTANTIATE_TEST_SUITE_P(Settings, GainRange,
                         ::testing::Values(RangeCase{44100.0f, 1.0f}, RangeCase{44100.0f, 0.3f},
                                           RangeCase{192000.0f, 1.0f}, RangeCase{3000.0f, 1.0f},
                                           RangeCase{1000.0f, 1.0f}, RangeCase{8000.0f, 2.0f},
                                           RangeCase{44100.0f, -1.5f}));

} // namespace
} // namespace mellix::dsp
