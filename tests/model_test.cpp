// The format-neutral model: the state codec every format saves, the value
// policy for what hosts send, the parameter store, reset, and the cutting of a
// block at parameter changes that CLAP and VST3 rely on for sample accuracy.
#include "dsp/guard_noise.h"
#include "dsp/processor.h"
#include "formats/common/split_block.h"
#include "model/display.h"
#include "model/identity.h"
#include "model/processor.h"
#include "model/state_codec.h"
#include "model/value_policy.h"
#include "support/dsp_blocks.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace mellix {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The counters are shared by the whole process and advance as blocks are processed. Two renders
// can only match bit for bit if both start from the same values, so both the float and the double
// pair are put back.
void resetCounters() {
    for (dsp::NoiseCounterPair* pair : {&dsp::floatPathCounters(), &dsp::doublePathCounters()}) {
        pair->left.store(dsp::kLeftCounterStart);
        pair->right.store(dsp::kRightCounterStart);
    }
}

TEST(StateCodec, EncodesLittleEndianFloatsInIndexOrder) {
    const StateChunk chunk = encodeState({0.5f, 1.0f, -0.0f});
    // 0.5f is 0x3F000000 and is stored as 00 00 00 3F; 1.0f is 0x3F800000. Negative zero keeps its
    // sign bit, the final 0x80, so the encoder must not normalise it.
    const StateChunk expected{0x00, 0x00, 0x00, 0x3F, 0x00, 0x00,
                              0x80, 0x3F, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(chunk, expected);
}

struct DecodeCase {
    const char* what;
    float stored;
    float restored;
};

TEST(StateCodec, DecodeHoldsEachValueToUnitAndLetsNaNPass) {
    const DecodeCase cases[] = {
        {"inside", 0.25f, 0.25f}, {"below", -3.0f, 0.0f}, {"above", 1.5f, 1.0f},
        {"+inf", kInf, 1.0f},     {"-inf", -kInf, 0.0f},  {"-0 stays", -0.0f, -0.0f},
        {"tiny", 1e-45f, 1e-45f}, {"one", 1.0f, 1.0f},
    };
    // The same value fills all three slots so that each index is held to the rule. Bits are
    // compared because -0.0f == 0.0f would hide a lost sign; the 1e-45f row would likewise expose
    // a tiny value flushed to zero.
    for (const DecodeCase& c : cases) {
        const StateChunk chunk = encodeState({c.stored, c.stored, c.stored});
        const auto values = decodeState(chunk.data(), chunk.size());
        ASSERT_TRUE(values) << c.what;
        for (float v : *values)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(c.restored))
                << c.what;
    }
    // NaN needs its own check because it compares unequal to itself. The 0.5f between the two
    // shows that a NaN leaves its neighbour alone.
    const StateChunk nan = encodeState({kNaN, 0.5f, kNaN});
    const auto values = decodeState(nan.data(), nan.size());
    ASSERT_TRUE(values);
    EXPECT_TRUE(std::isnan((*values)[0]));
    EXPECT_EQ((*values)[1], 0.5f);
}

TEST(StateCodec, ShortOrMissingBlocksRestoreNothingAndLongerOnesTheirFirstTwelveBytes) {
    const StateChunk chunk = encodeState({0.1f, 0.2f, 0.3f});
    // Runs through each length from 0 up to one byte short, so a partial last value is refused as
    // a whole and not padded.
    for (std::size_t size = 0; size < kChunkSize; ++size)
        EXPECT_FALSE(decodeState(chunk.data(), size)) << size << " bytes";
    EXPECT_FALSE(decodeState(nullptr, kChunkSize));
    std::vector<unsigned char> longer(chunk.begin(), chunk.end());
    // Pads 12 bytes to 100 with 0xFF. Four such bytes read as a float are NaN, so a decoder that
    // strayed into the padding would fail the comparison.
    longer.resize(100, 0xFF);
    const auto values = decodeState(longer.data(), longer.size());
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (ParameterValues{0.1f, 0.2f, 0.3f}));
}

struct RateCase {
    double sent;
    std::optional<float> usable; // none: refused, and processed at the fallback rate
};

TEST(ValuePolicy, SampleRatesAreFloatsAndImpossibleOnesRefused) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const RateCase cases[] = {
        {44100.0, 44100.0f},
        {48000.0, 48000.0f},
        {44100.3, 44100.3f},
        {1e-30, 1e-30f},
        {3e38, 3e38f},
        {static_cast<double>(FLT_MAX), FLT_MAX},
        {0.0, std::nullopt},
        {-0.0, std::nullopt},
        {-48000.0, std::nullopt},
        {1e-300, std::nullopt}, // zero as a float
        {1e300, std::nullopt},  // infinite as a float
        {kInfinity, std::nullopt},
        {-kInfinity, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.sent);
        // The limits apply after conversion to float: 1e-300 is a positive double but becomes 0
        // and is refused, while 1e-30 survives and is accepted. An empty optional equals only
        // another empty one.
        EXPECT_EQ(usableSampleRate(c.sent), c.usable);
        EXPECT_EQ(processingSampleRate(c.sent), c.usable.value_or(44100.0f));
    }
}

// Every row shows its value as the stored float's eight characters and reads
// them back held to its range; an index outside the table shows and reads
// nothing.
TEST(ParameterText, EveryRowFollowsItsDisplayRule) {
    struct Shown {
        double value;
        const char* text;
    };
    // Text is cut, not rounded: 0.7f is about 0.69999999 and shows as 0.699999. The double 0.7
    // gives the same because it becomes a float first. A minus sign uses up one of the eight
    // characters, so -0.25 has five decimals.
    const Shown shown[] = {{0.0, "0.000000"},   {0.7f, "0.699999"}, {1.5, "1.500000"},
                           {-0.25, "-0.25000"}, {kNaN, "0.000000"}, {1e300, "Huge!"},
                           {-1e300, "Huge!"},   {0.7, "0.699999"}};
    struct Read {
        const char* text;
        std::optional<float> value;
    };
    // Surrounding spaces are accepted and numbers outside the range are held to it, but trailing
    // text such as a unit rejects the whole entry, as does the display's own "Huge!".
    const Read read[] = {{"0.5", 0.5f},      {" 0.25 ", 0.25f},       {"1.5", 1.0f},
                         {"-3", 0.0f},       {"nan", std::nullopt},   {"Huge!", std::nullopt},
                         {"", std::nullopt}, {"0.5 dB", std::nullopt}};
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        // The expected texts below hold for this display rule only. A parameter given another rule
        // stops the test here and needs rows of its own.
        ASSERT_EQ(kParameters[static_cast<std::size_t>(index)].display,
                  DisplayRule::normalisedNumber);
        for (const Shown& c : shown)
            EXPECT_STREQ(parameterDisplay(index, c.value).data(), c.text) << c.value;
        for (const Read& c : read)
            EXPECT_EQ(parameterFromText(index, c.text), c.value) << "'" << c.text << "'";
    }
    // The nearest invalid index on either side of the table. The whole character array is compared
    // with zeros, not just its first character.
    for (std::int32_t index : {std::int32_t{-1}, std::int32_t{kNumParameters}}) {
        EXPECT_EQ(parameterDisplay(index, 0.5), (std::array<char, kDisplayChars + 1>{}));
        EXPECT_EQ(parameterFromText(index, "0.5"), std::nullopt);
    }
}

TEST(Processor, StartsAtTheTableDefaultsAndStoresValuesBitForBit) {
    Processor p;
    EXPECT_EQ(p.parameters(), defaultParameterValues());
    // The store itself does not limit values: infinity and NaN come back as they were set. Holding
    // values to a range belongs to other layers, such as the state decoder.
    p.setParameter(kParamOutput, -kInf);
    p.setParameter(kParamStrength, kNaN);
    p.setParameter(3, 0.5f);  // ignored
    p.setParameter(-1, 0.5f); // ignored
    EXPECT_EQ(p.parameter(kParamOutput), -kInf);
    EXPECT_TRUE(std::isnan(p.parameter(kParamStrength)));
    EXPECT_EQ(p.parameter(3), 0.0f);
    EXPECT_EQ(p.parameter(-1), 0.0f);
}

TEST(Processor, ResetRestoresTheCreationStateButNotTheCounters) {
    Processor p;
    p.setParameter(kParamStrength, 1.0f);
    const auto in = test::testSignal<float>(300, 7);
    test::Stereo<float> out(300);
    // Moves the processing state away from its starting point, so that the reset below has
    // something to undo.
    p.process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 300, 44100.0f);
    // Read after processing and before the reset, so the last check can tell whether the reset
    // touched the shared counter.
    const std::int32_t counter = dsp::floatPathCounters().left.load();
    p.reset();
    const Processor fresh;
    EXPECT_EQ(p.state().ditherState, fresh.state().ditherState);
    for (std::size_t s = 0; s < dsp::kStagesPerChannel; ++s) {
        EXPECT_SAME_BITS(fresh.state().left[s].gain, p.state().left[s].gain);
        EXPECT_SAME_BITS(fresh.state().right[s].lastSample, p.state().right[s].lastSample);
    }
    EXPECT_EQ(p.parameter(kParamStrength), 1.0f) << "reset keeps the parameters";
    EXPECT_EQ(dsp::floatPathCounters().left.load(), counter);
}

// Each case runs in a fresh process: the process-wide counters start here.
TEST(Processor, OwnCountersStartAsAFreshProcessAndLeaveTheSharedOnesAlone) {
    const auto in = test::testSignal<float>(700, 3);
    // Input, strength and rate are the same on each call, so two outputs can differ only through
    // the processor's state or its counters.
    const auto run = [&](Processor& p) {
        p.setParameter(kParamStrength, 0.8f);
        test::Stereo<float> out(700);
        p.process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 700,
                  48000.0f);
        return out;
    };
    Processor own(NoiseCounters::ownPerInstance);
    const test::Stereo<float> first = run(own);
    // This has to be checked before the shared instance runs, since that run advances these
    // counters.
    EXPECT_EQ(dsp::floatPathCounters().left.load(), dsp::kLeftCounterStart);
    EXPECT_EQ(dsp::floatPathCounters().right.load(), dsp::kRightCounterStart);
    Processor shared;
    // The reference render. It starts from the initial counter values only because the first
    // instance left them untouched.
    const test::Stereo<float> fresh = run(shared);
    Processor another(NoiseCounters::ownPerInstance);
    // By now the shared counters have moved on, so a match with the reference shows that a new
    // instance takes its start from its own pair.
    const test::Stereo<float> second = run(another);
    // For an instance with its own counters the reset rewinds those too; otherwise the repeated
    // render would not equal the first.
    own.reset();
    const test::Stereo<float> afterReset = run(own);
    for (std::size_t i = 0; i < 700; ++i) {
        EXPECT_SAME_BITS(fresh.left[i], first.left[i]);
        EXPECT_SAME_BITS(fresh.right[i], first.right[i]);
        EXPECT_SAME_BITS(fresh.left[i], second.left[i]);
        EXPECT_SAME_BITS(fresh.right[i], afterReset.right[i]);
    }
    // Confirms that the shared instance does advance the counters, which gives the earlier
    // equality checks their meaning.
    EXPECT_NE(dsp::floatPathCounters().left.load(), dsp::kLeftCounterStart);
}

TEST(Identity, VendorVersionComesFromTheProjectVersion) {
    // Version 1.2.3 would give 1000 + 200 + 3 = 1203.
    EXPECT_EQ(kVendorVersion, kVersionMajor * 1000 + kVersionMinor * 100 + kVersionPatch);
    // By LV2 convention an odd minor version marks a development release. Zero is even and would
    // pass this line, so it is ruled out separately.
    EXPECT_EQ(kLv2MinorVersion % 2, 0);
    EXPECT_NE(kLv2MinorVersion, 0);
}

struct Change {
    std::int32_t frame;
    std::int32_t index;
    float value;
};

// A source over a fixed list, as a format adapter would walk its events.
struct ListSource {
    // Held by reference, so the list must outlive the source. Its entries are expected in
    // ascending frame order, because the cursor only moves forward.
    const std::vector<Change>& list;
    std::size_t next = 0;
    // Looks at the next change without consuming it; an empty result means the list is used up.
    std::optional<std::int32_t> nextFrame() const {
        return next < list.size() ? std::optional<std::int32_t>(list[next].frame) : std::nullopt;
    }
    // May be called only while nextFrame returns a value, since the index is not checked here.
    void applyNext(Processor& p) {
        p.setParameter(list[next].index, list[next].value);
        ++next;
    }
};

template <typename Sample> class SplitBlock : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SplitBlock, SampleTypes);

// The split block against the same pieces processed by hand, with the values
// set between them, from the same counter values.
TYPED_TEST(SplitBlock, EqualsThePiecesProcessedAsSeparateBlocks) {
    using Sample = TypeParam;
    constexpr std::int32_t kFrames = 1000;
    // The two changes at frame 1 must apply in list order, leaving strength at 0.9. Those at 130
    // and 131 force a piece of a single frame.
    const std::vector<Change> changes{
        {-5, kParamStrength, 0.3f}, // before the block: applies at its start
        {0, kParamDryWet, 0.7f},     {1, kParamStrength, 1.0f},   {1, kParamStrength, 0.9f},
        {130, kParamOutput, 0.5f},   {131, kParamStrength, 0.0f}, {999, kParamStrength, 0.6f},
        {1000, kParamOutput, 0.25f}, // at the end: applies after the last frame
        {5000, kParamDryWet, 0.1f},
    };
    const auto in = test::testSignal<Sample>(kFrames, 3);

    resetCounters();
    Processor split;
    test::Stereo<Sample> outSplit(kFrames);
    ListSource source{changes};
    formats::processSplit<Sample>(split, in.left.data(), in.right.data(), outSplit.left.data(),
                                  outSplit.right.data(), kFrames, 48000.0f, source);

    // The split render has advanced the counters, so they are put back before the second render.
    resetCounters();
    Processor pieces;
    test::Stereo<Sample> outPieces(kFrames);
    // One cut for each distinct change frame inside the block, plus both ends. The pieces are 1,
    // 129, 1, 868 and 1 frames long, 1000 in all.
    const std::int32_t cuts[] = {0, 1, 130, 131, 999, kFrames};
    std::size_t c = 0;
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        // Applies what is due at or before the start of this piece. The first pass therefore takes
        // both the change at -5 and the one at 0.
        while (c < changes.size() && changes[c].frame <= cuts[i])
            pieces.setParameter(changes[c].index, changes[c].value), ++c;
        const std::int32_t from = cuts[i];
        pieces.process(in.left.data() + from, in.right.data() + from, outPieces.left.data() + from,
                       outPieces.right.data() + from, cuts[i + 1] - from, 48000.0f);
    }
    // Applies the changes at 1000 and 5000, which no piece has reached. They alter the stored
    // parameters but none of this block's samples.
    for (; c < changes.size(); ++c)
        pieces.setParameter(changes[c].index, changes[c].value);

    for (std::int32_t i = 0; i < kFrames; ++i) {
        // Widening a float to double is exact, so one comparison serves both sample types. The
        // assertion stops at the first differing frame.
        ASSERT_SAME_BITS(static_cast<double>(outPieces.left[i]),
                         static_cast<double>(outSplit.left[i]))
            << "frame " << i;
        ASSERT_SAME_BITS(static_cast<double>(outPieces.right[i]),
                         static_cast<double>(outSplit.right[i]))
            << "frame " << i;
    }
    EXPECT_EQ(split.parameters(), pieces.parameters());
    // Shows that the change at frame 5000, far beyond the block, was applied and not dropped.
    EXPECT_EQ(split.parameter(kParamDryWet), 0.1f);
}

TYPED_TEST(SplitBlock, NoFramesAppliesTheChangesOnly) {
    using Sample = TypeParam;
    const std::vector<Change> changes{{0, kParamOutput, 0.5f}, {7, kParamStrength, 0.25f}};
    Processor p;
    ListSource source{changes};
    const std::int32_t counter = dsp::floatPathCounters().left.load();
    // With no frames the buffers may be null, so the changes have to be applied without reading or
    // writing a sample. The one at frame 7 counts as lying past the end and still takes effect.
    formats::processSplit<Sample>(p, nullptr, nullptr, nullptr, nullptr, 0, 44100.0f, source);
    EXPECT_EQ(p.parameter(kParamOutput), 0.5f);
    EXPECT_EQ(p.parameter(kParamStrength), 0.25f);
    EXPECT_EQ(dsp::floatPathCounters().left.load(), counter);
}

} // namespace
} // namespace mellix
