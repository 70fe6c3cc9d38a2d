// Processing through the record: first frames against known values, longer
// runs against the plain reference's model, and the host's odd requests. Each
// test runs in a fresh process, so the process-wide noise counters start from
// their load values.
#include "support/host_fixture.h"
#include "support/model_instance.h"
#include "support/sample_types.h"
#include "support/test_signals.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace mellix::test {
namespace {

using HostProcess = HostTest;

// Sends frames [start, start + frames) of the signal through the instance and
// the model, and checks the outputs are the same.
template <typename Sample>
void expectBlockMatchesModel(Instance& fx, ModelInstance& model, const Stereo<Sample>& signal,
                             std::size_t start, std::size_t frames, bool inPlace,
                             const std::string& where) {
    const auto from = static_cast<std::ptrdiff_t>(start);
    const auto to = static_cast<std::ptrdiff_t>(start + frames);
    // Copies, because an in-place run overwrites its input and the same signal serves later blocks
    // and the other instance.
    std::vector<Sample> inL(signal.left.begin() + from, signal.left.begin() + to);
    std::vector<Sample> inR(signal.right.begin() + from, signal.right.begin() + to);
    std::vector<Sample> expL, expR, outL(frames), outR(frames);
    // The model has to run before the plug-in: with inPlace set, the plug-in writes its output
    // over inL and inR, which are also the model's input.
    model.process(inL, inR, expL, expR);
    Sample* inputs[2] = {inL.data(), inR.data()};
    Sample* outputs[2] = {outL.data(), outR.data()};
    Sample** destination = inPlace ? inputs : outputs;
    // The branch must be constexpr: the pointers are Sample**, so for either sample type the other
    // call would not compile.
    if constexpr (sizeof(Sample) == sizeof(float))
        fx.effect()->processReplacing(fx.effect(), inputs, destination,
                                      static_cast<VstInt32>(frames));
    else
        fx.effect()->processDoubleReplacing(fx.effect(), inputs, destination,
                                            static_cast<VstInt32>(frames));
    // Vector equality compares sample values, so a NaN on either side fails, while 0 and -0 count
    // as equal. A failed ASSERT leaves only this helper, so the caller has to check for it.
    ASSERT_EQ(inPlace ? inL : outL, expL) << where;
    ASSERT_EQ(inPlace ? inR : outR, expR) << where;
}

TEST_F(HostProcess, FirstFrameAtDefaultsFloat) {
    Instance instance(entry());
    std::vector<float> left{0.5f}, right{-0.25f};
    instance.process(left, right);
    // Floats just below 0.5 are 2^-25 apart, so the expected left sample lies two steps under its
    // input, while the right one comes back unchanged.
    EXPECT_EQ(left[0], 0.5f - 0x1p-24f);
    EXPECT_EQ(right[0], -0.25f);
}

template <typename Sample> class HostProcessPath : public HostTest {};
TYPED_TEST_SUITE(HostProcessPath, SampleTypes, SampleTypeNames);

// At output level 0 the first frame is the dither alone, whatever the input.
TYPED_TEST(HostProcessPath, FirstFrameAtOutputZero) {
    using Sample = TypeParam;
    Instance instance(this->entry());
    instance.setParameter(1, 0.0f);
    // The double path gets inputs far beyond full scale, 123.0 and -7.5, so any trace of the input
    // left at output level 0 would swamp the tiny expected values.
    std::vector<Sample> inL{forPath<Sample>(0.9f, 123.0)}, inR{forPath<Sample>(-0.3f, -7.5)};
    std::vector<Sample> outL, outR;
    instance.process(inL, inR, outL, outR);
    // The expected values differ by path: those of the double path are 5e8 times smaller than the
    // float ones, in both channels.
    EXPECT_EQ(outL[0], static_cast<Sample>(
                           forPath<Sample>(-5.435278141659311e-08, -1.0870556283318622e-16)));
    EXPECT_EQ(outR[0], static_cast<Sample>(
                           forPath<Sample>(-2.5299364429992164e-08, -5.059872885998433e-17)));
}

// Two instances side by side, both paths interleaved, parameter and sample
// rate changes between blocks, in place and not, switched off and on: every
// output sample equals the model's.
TEST_F(HostProcess, LongRunsMatchTheModel) {
    Instance a(entry()), b(entry());
    ModelInstance modelA, modelB;
    const auto music = musicLike<float>(4096);
    const auto musicD = musicLike<double>(4096, 7);
    struct Block {
        std::size_t frames;
        float strength, output, dryWet, rate;
        bool doublePath, inPlace;
    };
    // The model keeps its state from row to row, so a mismatch can stem from an earlier block.
    // Float and double rows alternate on the same instances, and the sizes run from a single frame
    // to 2048.
    const Block blocks[] = {
        {512, 1.0f, 1.0f, 1.0f, 44100.0f, false, false},
        {511, 1.0f, 0.5f, 0.7f, 44100.0f, true, false},
        {1, 0.6f, 1.0f, 1.0f, 48000.0f, false, true},
        {1024, 0.6f, 1.0f, 0.0f, 96000.0f, true, true},
        {77, 0.0f, 1.0f, 1.0f, 96000.0f, false, false},
        {300, 0.3f, 2.0f, 1.0f, 22050.0f, false, true},
        {2048, 1.0f, 1.0f, 1.0f, 3000.0f, true, false},
        {256, 1.0f, 0.0f, 1.0f, 44100.0f, false, false},
    };
    std::size_t offset = 0;
    int n = 0;
    for (const Block& block : blocks) {
        for (int which = 0; which < 2; ++which) {
            Instance& fx = which == 0 ? a : b;
            ModelInstance& model = which == 0 ? modelA : modelB;
            // B runs at its own settings, so the two must not share chains.
            const float strength = which == 0 ? block.strength : 1.0f - block.strength;
            fx.setParameter(0, strength);
            fx.setParameter(1, block.output);
            fx.setParameter(2, block.dryWet);
            fx.dispatch(effSetSampleRate, 0, 0, nullptr, block.rate);
            // Off on even blocks, on for odd ones. The model gets no matching call, so switching
            // must leave the output unchanged, and blocks sent while switched off must still be
            // processed.
            fx.dispatch(effMainsChanged, 0, n % 2);
            model.strength = strength;
            model.output = block.output;
            model.dryWet = block.dryWet;
            model.sampleRate = block.rate;
            // The wrap at 2048 keeps the window inside the 4096-frame signals, as no block is
            // longer than 2048. B reads 13 frames after A: at the fourth block the offset is 512 +
            // 511 + 1 = 1024, so A starts at 1024 and B at 1037.
            const std::size_t start = (offset + static_cast<std::size_t>(which) * 13) % 2048;
            const std::string where =
                "block " + std::to_string(n) + " instance " + std::to_string(which);
            if (block.doublePath)
                expectBlockMatchesModel(fx, model, musicD, start, block.frames, block.inPlace,
                                        where);
            else
                expectBlockMatchesModel(fx, model, music, start, block.frames, block.inPlace,
                                        where);
            // Stops at the first mismatch, since both sides carry state and later blocks would
            // only repeat the failure.
            if (HasFatalFailure())
                return;
        }
        // Advanced once both instances have run, so that they share the same base offset within a
        // block.
        offset += block.frames;
        ++n;
    }
}

TEST_F(HostProcess, ZeroAndNegativeFrameCountsTouchNothing) {
    Instance instance(entry());
    instance.setParameter(0, 1.0f);
    ModelInstance model;
    model.strength = 1.0f;
    std::vector<float> left(16, 0.5f), right(16, -0.5f);
    std::vector<double> dLeft(16, 0.5), dRight(16, -0.5);
    float* ch[2] = {left.data(), right.data()};
    double* dCh[2] = {dLeft.data(), dRight.data()};
    // A negative count turned into an unsigned one would become a huge length, and the lowest
    // value has no positive counterpart to negate to.
    for (VstInt32 frames : {0, -1, -512, std::numeric_limits<VstInt32>::min()}) {
        instance.effect()->processReplacing(instance.effect(), ch, ch, frames);
        instance.effect()->processDoubleReplacing(instance.effect(), dCh, dCh, frames);
    }
    EXPECT_EQ(left, std::vector<float>(16, 0.5f));
    EXPECT_EQ(dRight, std::vector<double>(16, -0.5));
    // Neither the chains, the dither nor the counters moved.
    const auto music = musicLike<float>(256);
    // The model has seen none of the calls above, so equal output here shows that they left no
    // trace in the instance's state.
    std::vector<float> out1, out2, exp1, exp2;
    instance.process(music.left, music.right, out1, out2);
    model.process(music.left, music.right, exp1, exp2);
    EXPECT_EQ(out1, exp1);
    EXPECT_EQ(out2, exp2);
}

TEST_F(HostProcess, MissingChannelPointersProcessNothing) {
    Instance instance(entry());
    std::vector<float> left(8, 0.5f), right(8, 0.5f);
    float* good[2] = {left.data(), right.data()};
    // One usable channel is not enough: the left buffer must stay untouched too when the right
    // pointer is null.
    float* half[2] = {left.data(), nullptr};
    AEffect* fx = instance.effect();
    fx->processReplacing(fx, nullptr, good, 8);
    fx->processReplacing(fx, good, nullptr, 8);
    fx->processReplacing(fx, half, good, 8);
    fx->processReplacing(fx, good, half, 8);
    double* dNull[2] = {nullptr, nullptr};
    fx->processDoubleReplacing(fx, dNull, dNull, 8);
    EXPECT_EQ(left, std::vector<float>(8, 0.5f));
    EXPECT_EQ(right, std::vector<float>(8, 0.5f));
    // The first real block is still the instance's first frame.
    std::vector<float> l{0.5f}, r{-0.25f};
    // Parameters are still at their defaults, so the known value from FirstFrameAtDefaultsFloat
    // applies. A call above that had advanced the state could shift it.
    instance.process(l, r);
    EXPECT_EQ(l[0], 0.5f - 0x1p-24f);
}

// A rate of zero, below zero or not finite runs the block as at 44.1 kHz.
TEST_F(HostProcess, UnusableSampleRatesProcessAsAt44100) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Instance instance(entry());
    instance.setParameter(0, 1.0f);
    ModelInstance model;
    model.strength = 1.0f;
    const auto music = musicLike<float>(128);
    // NaN fails every ordered comparison and positive infinity is above zero, so a plain test for
    // rates at or below zero would miss both. The model's rate stays at its initial value
    // throughout.
    for (float rate : {0.0f, -48000.0f, nan, inf, -inf}) {
        instance.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        std::vector<float> outL, outR, expL, expR;
        instance.process(music.left, music.right, outL, outR);
        model.process(music.left, music.right, expL, expR);
        EXPECT_EQ(outL, expL) << rate;
        EXPECT_EQ(outR, expR) << rate;
        // Needed besides the comparison with the model, because two equal infinities would pass
        // that.
        for (float sample : outL)
            ASSERT_TRUE(std::isfinite(sample)) << rate;
    }
}

// One bad block must not silence or poison the instance for ever.
TEST_F(HostProcess, NonFiniteInputAndParametersDoNotPoisonLaterBlocks) {
    Instance instance(entry());
    instance.setParameter(0, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto music = musicLike<float>(512);
    std::vector<float> outL, outR;
    // Gives the chain a normal history before the bad block arrives.
    instance.process(music.left, music.right, outL, outR);

    std::vector<float> badL(4, nan), badR{inf, -inf, 0.0f, nan};
    instance.process(badL, badR, outL, outR);
    EXPECT_TRUE(std::isnan(outL[0]));
    // Accepts either an infinity or a NaN, whereas the left channel, fed only NaN, must give NaN.
    EXPECT_FALSE(std::isfinite(outR[0]));

    // The outputs of the two blocks with a non-finite strength are not checked; what counts is the
    // state they leave behind.
    instance.setParameter(0, nan);
    instance.process(music.left, music.right, outL, outR);
    instance.setParameter(0, inf);
    instance.process(music.left, music.right, outL, outR);

    instance.setParameter(0, 1.0f);
    // There is no settling time: the very first sample after the strength is usable again must
    // already be finite.
    instance.process(music.left, music.right, outL, outR);
    for (std::size_t i = 0; i < outL.size(); ++i) {
        ASSERT_TRUE(std::isfinite(outL[i])) << i;
        ASSERT_TRUE(std::isfinite(outR[i])) << i;
    }
    // Finite output alone would also be met by silence, so the left channel must reach a real
    // level as well.
    double peak = 0.0;
    for (float sample : outL)
        peak = std::max(peak, std::fabs(static_cast<double>(sample)));
    EXPECT_GT(peak, 0.1) << "the chain was silenced";
}

} // namespace
} // namespace mellix::test
