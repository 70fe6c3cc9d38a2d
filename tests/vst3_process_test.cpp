// Processing through the VST3 binary: the same bytes as the VST 2.4 float
// and double paths at every rate and block size, sample-accurate parameter
// points, and defined answers to every odd buffer layout a host may send.
#include "support/vst3_fixture.h"
#include "support/vst3_render.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace mellix::test::vst3 {
namespace {

using Vst3Process = Vst3Test;

// The renders' parameters, set at the first frame.
std::vector<Change> startValues(double strength, double output, double dryWet) {
    return {{0, kParamStrength, strength}, {0, kParamOutput, output}, {0, kParamDryWet, dryWet}};
}

// Returns 64 block sizes from 1 to 3000. The `+ 1` rules out an empty block, and taking the
// remainder of raw `mt19937` output, whose sequence the standard fixes, gives the same sizes for a
// seed with any standard library.
Blocks randomBlocks(std::uint32_t seed) {
    std::mt19937 rng(seed);
    Blocks blocks(64);
    for (auto& b : blocks)
        b = static_cast<std::int32_t>(rng() % 3000) + 1;
    return blocks;
}

// Renders one noise signal through both modules with the same rate, blocks and changes, then
// compares each channel bit by bit; -1 from `firstDifference` is the passing answer. A failed
// ASSERT leaves this helper only, so the calling test goes on with its next case.
template <typename Sample>
void expectSameAsVst2(const Vst2Module& reference, const Vst3Module& module, double rate,
                      const Blocks& blocks, std::size_t frames, const std::vector<Change>& changes,
                      bool inPlace = false) {
    const auto input = noiseSignal<Sample>(frames, 7);
    const auto expected = renderVst2(reference, rate, input, blocks, changes);
    Vst3Instance plugin(module);
    ASSERT_TRUE(plugin);
    // The template type picks the processing path: a 4-byte sample starts the plug-in in 32-bit
    // mode, otherwise in 64-bit mode. It has to match the buffers that `renderVst3` passes on
    // afterwards.
    plugin.start(rate, sizeof(Sample) == 4 ? kSample32 : kSample64);
    const auto actual = renderVst3(plugin, input, blocks, changes, inPlace);
    EXPECT_EQ(firstDifference(expected.left, actual.left), -1);
    EXPECT_EQ(firstDifference(expected.right, actual.right), -1);
}

// Every case sends both modules the same frames on the same path, so their
// noise counters stay in step from case to case.
TEST_F(Vst3Process, BothPathsEqualVst2AtEveryRateAndBlockSize) {
    // The last rate is not a whole number, so a rate rounded to an integer on one side could show
    // up as a difference.
    const double rates[] = {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0, 1234.5678};
    const std::pair<const char*, Blocks> blockings[] = {
        {"1", {1}}, {"17", {17}}, {"2027", {2027}}, {"8192", {8192}}, {"random", randomBlocks(3)}};
    for (double rate : rates)
        for (const auto& [name, blocks] : blockings) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, blocks " + name);
            // One-frame blocks need a process call for each frame, so that case is kept to 600
            // frames. The 12000 of the others is longer than the largest block, 8192. Only the
            // first size is looked at, so a random list starting with 1 would get the short signal
            // too.
            const std::size_t frames = blocks.front() == 1 ? 600 : 12000;
            const auto changes = startValues(0.8, 0.7, 0.9);
            expectSameAsVst2<float>(reference, module, rate, blocks, frames, changes);
            expectSameAsVst2<double>(reference, module, rate, blocks, frames, changes);
        }
}

TEST_F(Vst3Process, InPlaceBuffersGiveTheSameBytes) {
    // The sizes cover a regular block, the smallest possible one and a changing one. The trailing
    // `true` in the calls below selects `inPlace` for the VST3 render.
    for (const Blocks& blocks : {Blocks{512}, Blocks{1}, randomBlocks(5)}) {
        expectSameAsVst2<float>(reference, module, 48000.0, blocks, 4000,
                                startValues(1.0, 1.0, 1.0), true);
        expectSameAsVst2<double>(reference, module, 48000.0, blocks, 4000,
                                 startValues(0.5, 0.9, 0.6), true);
    }
}

// Points every 1, 10, 100 and 1000 frames, on all three parameters at
// different offsets, across host blocks of several sizes.
TEST_F(Vst3Process, ParameterPointsAreSampleAccurate) {
    for (std::int64_t every : {1, 10, 100, 1000}) {
        SCOPED_TRACE("a point every " + std::to_string(every) + " frames");
        std::vector<Change> changes;
        // With a point on each frame the run is cut to 3000 frames, which still makes 3000
        // strength points; a spacing of 10 gives 2000 points over 20000 frames.
        const std::int64_t frames = every == 1 ? 3000 : 20000;
        for (std::int64_t f = 0; f < frames; f += every) {
            const double phase = static_cast<double>(f) / static_cast<double>(frames);
            // `phase` runs from 0 to just under 1, so the sine covers a little less than one full
            // turn and strength stays within 0..1. The two ramps below stay in range as well:
            // output rises from 0.3 towards 0.9, dry/wet falls from 1.0 towards 0.3.
            changes.push_back({f, kParamStrength, 0.5 + 0.5 * std::sin(6.0 * phase)});
            // With a point every 10 frames, output changes at frames 10, 40, 70 and so on, and
            // dry/wet at 20, 70, 120. Frame 70 therefore moves all three parameters at once, while
            // other frames move one or two.
            if ((f / every) % 3 == 1)
                changes.push_back({f, kParamOutput, 0.3 + 0.6 * phase});
            if ((f / every) % 5 == 2)
                changes.push_back({f, kParamDryWet, 1.0 - 0.7 * phase});
        }
        // Mixed block sizes that are not multiples of the spacing put the points at shifting
        // offsets inside the blocks, including near their edges.
        const auto blocks = every == 1 ? Blocks{64, 17} : Blocks{1024, 333, 4096};
        expectSameAsVst2<float>(reference, module, 44100.0, blocks,
                                static_cast<std::size_t>(frames), changes);
        expectSameAsVst2<double>(reference, module, 44100.0, blocks,
                                 static_cast<std::size_t>(frames), changes);
    }
}

// Out of range is held to 0..1; a NaN point keeps the value the parameter had.
TEST_F(Vst3Process, PointsOutOfRangeAreHeldAndNaNKeepsTheValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Strength goes 0.6, then 1.7 held to 1, and the NaN at frame 200 leaves it at 1. Output goes
    // -0.4 held to 0, then 0.8, which the NaN at 450 keeps. The infinities land on the two ends of
    // dry/wet. Tiny and negative zero strengths follow, and the last points return to ordinary
    // values.
    const std::vector<Change> changes = {
        {0, kParamStrength, 0.6},    {100, kParamStrength, 1.7}, {200, kParamStrength, nan},
        {300, kParamOutput, -0.4},   {400, kParamOutput, 0.8},   {450, kParamOutput, nan},
        {500, kParamDryWet, inf},    {600, kParamDryWet, -inf},  {700, kParamStrength, 1e-300},
        {800, kParamStrength, -0.0}, {900, kParamDryWet, 0.25},  {1000, kParamStrength, 0.3}};
    // The 1500 frames reach past the last point at 1000, so its effect is compared too. This shows
    // only that the two modules agree; the flush below checks the resulting values themselves.
    expectSameAsVst2<float>(reference, module, 44100.0, {256}, 1500, changes);

    // A new instance gets the points without audio. Strength is set to 0.5 and the NaN must leave
    // it there, output 4.0 must become 1.0, and dry/wet, which gets no point, must still read 1.0.
    Vst3Instance plugin(module);
    ParamChanges queues;
    queues.add(kParamStrength, 0, 0.5);
    queues.add(kParamStrength, 3, nan);
    queues.add(kParamOutput, 0, 4.0);
    ASSERT_EQ(plugin.flush(&queues), kResultOk);
    const auto bytes = plugin.state();
    // The state is three 4-byte floats in the order strength, output, dry/wet. The size is
    // asserted first because the copy below reads all 12 bytes.
    ASSERT_EQ(bytes.size(), 12u);
    float values[3];
    std::memcpy(values, bytes.data(), sizeof values);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], 1.0f);
    EXPECT_EQ(values[2], 1.0f);
}

// Queues for ids Mellix does not have are ignored, and of two queues for one
// id only the first counts; points past the block apply at its end.
TEST_F(Vst3Process, StrayQueuesAndPointsGetDefinedAnswers) {
    Vst3Instance plugin(module);
    plugin.start(44100.0);
    ParamChanges queues;
    queues.add(7, 0, 0.9);
    queues.add(0xFFFFFFFF, 0, 0.9);
    queues.add(kParamStrength, 0, 0.2);
    // This second strength queue asks for 0.9, so reading back 0.2 proves that the first one won.
    queues.addDuplicateQueue(kParamStrength, 0, 0.9);
    queues.add(kParamOutput, 5000, 0.4); // beyond the block
    queues.add(kParamDryWet, -3, 0.6);   // before it
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    // The same buffers serve as input and output. The block has 64 frames, so the output point at
    // 5000 lies far past its end, yet 0.4 must be in the state read after this call.
    ASSERT_EQ(plugin.process<float>(l.data(), r.data(), l.data(), r.data(), 64, &queues),
              kResultOk);
    const auto bytes = plugin.state();
    float values[3];
    std::memcpy(values, bytes.data(), sizeof values);
    EXPECT_EQ(values[0], 0.2f);
    EXPECT_EQ(values[1], 0.4f);
    EXPECT_EQ(values[2], 0.6f);
}

TEST_F(Vst3Process, ZeroFramesFlushTheChangesAndProcessNothing) {
    const auto input = noiseSignal<float>(2048, 11);
    // Reference: values set, then the blocks; the flush must not move any state.
    const auto expected = renderVst2(reference, 48000.0, input, {512}, startValues(0.9, 0.5, 0.8));
    Vst3Instance plugin(module);
    plugin.start(48000.0);
    ParamChanges queues;
    for (const Change& c : startValues(0.9, 0.5, 0.8))
        queues.add(static_cast<ParamID>(c.param), 0, c.value);
    // Value initialisation leaves the frame count, the bus counts and the pointers at zero, so
    // this first call carries nothing but the parameter queues.
    ProcessData flush{};
    flush.symbolicSampleSize = kSample32;
    flush.inputParameterChanges = &queues;
    ASSERT_EQ(plugin.processor->process(&flush), kResultOk);
    // Zero frames with buses whose channels are all null, as some hosts send.
    AudioBusBuffers empty{};
    flush.numInputs = flush.numOutputs = 1;
    flush.inputs = flush.outputs = &empty;
    // Cleared so that the second call tests the empty buses alone and does not apply the queues
    // again.
    flush.inputParameterChanges = nullptr;
    ASSERT_EQ(plugin.processor->process(&flush), kResultOk);
    const auto actual = renderVst3(plugin, input, {512}, {});
    EXPECT_EQ(firstDifference(expected.left, actual.left), -1);
    EXPECT_EQ(firstDifference(expected.right, actual.right), -1);
}

// A marker NaN that no output sample can equal.
float markerFloat() {
    return std::bit_cast<float>(0x7FC0DEADu);
}
double markerDouble() {
    return std::bit_cast<double>(0x7FF8DEADBEEF0001ull);
}

template <typename Sample> Sample marker() {
    if constexpr (sizeof(Sample) == 4)
        return markerFloat();
    else
        return markerDouble();
}

// Compares bytes because a NaN is never equal to itself under `==`. A NaN with other bits does not
// count as the marker, so it is taken as a written sample.
template <typename Sample> bool isMarker(Sample x) {
    const Sample m = marker<Sample>();
    return std::memcmp(&x, &m, sizeof x) == 0;
}

// Fills the outputs with markers, processes one block and looks at which markers survive. The 32
// extra samples after the block catch a write past its end.
template <typename Sample> void checkWritesExactlyTheBlock(const Vst3Module& module) {
    constexpr std::size_t kGuard = 32;
    Vst3Instance plugin(module);
    plugin.start(44100.0, sizeof(Sample) == 4 ? kSample32 : kSample64);
    std::mt19937 rng(5);
    // One instance runs all the sizes without a restart. They go down as well as up, so a block of
    // 3 frames directly follows one of 8192.
    for (std::int32_t frames : {1, 17, 2027, 8192, 3, 4097}) {
        SCOPED_TRACE(frames);
        const auto input = noiseSignal<Sample>(static_cast<std::size_t>(frames),
                                               static_cast<std::uint32_t>(rng()));
        // Kept to show that processing into separate output buffers leaves the input bytes as they
        // were.
        const auto copy = input;
        std::vector<Sample> l(static_cast<std::size_t>(frames) + kGuard, marker<Sample>());
        std::vector<Sample> r(l);
        ASSERT_EQ(plugin.template process<Sample>(input.left.data(), input.right.data(), l.data(),
                                                  r.data(), frames),
                  kResultOk);
        for (std::size_t i = 0; i < l.size(); ++i) {
            const bool inside = i < static_cast<std::size_t>(frames);
            // For 17 frames the buffer holds 49 samples: 0 to 16 must have lost the marker, and 17
            // to 48 must still carry it.
            ASSERT_EQ(isMarker(l[i]), !inside) << "left " << i;
            ASSERT_EQ(isMarker(r[i]), !inside) << "right " << i;
        }
        EXPECT_TRUE(sameBytes(copy.left, input.left));
        EXPECT_TRUE(sameBytes(copy.right, input.right));
    }
}

TEST_F(Vst3Process, EveryOutputSampleIsWrittenAndNothingPastTheBlock) {
    checkWritesExactlyTheBlock<float>(module);
    checkWritesExactlyTheBlock<double>(module);
}

TEST_F(Vst3Process, RandomAudioAndParametersGiveNoNaNInfinityOrSubnormal) {
    Vst3Instance plugin(module);
    std::mt19937 rng(99);
    // Zero and one are listed twice, so four picks in six land exactly on an end of the range. The
    // other two are the closest doubles inside it; the one next to zero is itself subnormal.
    const double edges[] = {0.0, 1.0, 0.0, 1.0, std::nextafter(0.0, 1.0), std::nextafter(1.0, 0.0)};
    for (int sampleSize : {kSample32, kSample64}) {
        plugin.start(static_cast<double>(8000 + rng() % 760000), sampleSize);
        for (int block = 0; block < 300; ++block) {
            const auto frames = static_cast<std::int32_t>(rng() % 1500) + 1;
            ParamChanges queues;
            for (int p = 0; p < kNumParameters; ++p)
                for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
                    // About one value in three comes from the edges, the rest are spread over 0..1
                    // with both ends possible. Each parameter gets 0 to 3 points per block, at
                    // offsets drawn independently, so two may coincide.
                    const double value = rng() % 3 == 0 ? edges[rng() % 6]
                                                        : static_cast<double>(rng()) / 4294967295.0;
                    queues.add(static_cast<ParamID>(p), static_cast<int32>(rng() % frames), value);
                }
            // The argument's value is unused; its type selects the sample type. An ASSERT inside
            // returns from the lambda, not from the test, so later blocks still run.
            auto check = [&](auto sample) {
                using Sample = decltype(sample);
                std::vector<Sample> l(static_cast<std::size_t>(frames)), r(l);
                for (std::size_t i = 0; i < l.size(); ++i) {
                    // Maps the 32-bit draw to -1..1: 0 becomes -1, and the largest draw ends just
                    // below 1 as a double but rounds to 1 as a float.
                    l[i] = static_cast<Sample>(static_cast<double>(rng()) / 2147483648.0 - 1.0);
                    r[i] = static_cast<Sample>(static_cast<double>(rng()) / 2147483648.0 - 1.0);
                }
                ASSERT_EQ(
                    plugin.process<Sample>(l.data(), r.data(), l.data(), r.data(), frames, &queues),
                    kResultOk);
                for (std::size_t i = 0; i < l.size(); ++i) {
                    for (Sample x : {l[i], r[i]}) {
                        // Processing was in place, so these are output samples. Exact zero passes,
                        // since it is not classed as subnormal.
                        ASSERT_TRUE(std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL)
                            << "block " << block << " frame " << i << ": " << x;
                    }
                }
            };
            if (sampleSize == kSample32)
                check(0.0f);
            else
                check(0.0);
        }
        // Deactivates the instance before the next pass starts it again with another rate and
        // sample size.
        plugin.component->setActive(0);
    }
}

// Buffers a host may send that are not a plain stereo pair in and out.
TEST_F(Vst3Process, OddBuffersGetDefinedAnswers) {
    Vst3Instance plugin(module);
    plugin.start(44100.0);
    std::vector<float> l(64, markerFloat()), r(64, markerFloat());
    std::vector<float> inL(64, 0.5f), inR(64, -0.5f);
    float* outs[2] = {l.data(), r.data()};
    float* ins[2] = {inL.data(), inR.data()};
    // The left channel is usable and the right one is not. The table expects neither to be written
    // in that case.
    float* halfOuts[2] = {l.data(), nullptr};

    EXPECT_EQ(plugin.processor->process(nullptr), kInvalidArgument);
    struct Case {
        const char* name;
        int32 sampleSize, frames, numInputs, numOutputs, inChannels, outChannels;
        float** inBuffers;
        float** outBuffers;
        tresult expected;
        // True when both output channels must be filled over all 64 frames, false when they must
        // keep their markers.
        bool written;
    };
    // The rows form three groups. Bad arguments are refused, an output that is not a full stereo
    // pair is accepted but left untouched, and a missing or mono input still yields a complete
    // stereo output. One instance takes all the rows, so it must keep working after the refused
    // calls.
    const Case cases[] = {
        {"negative frames", kSample32, -5, 1, 1, 2, 2, ins, outs, kInvalidArgument, false},
        {"unknown sample size", 7, 64, 1, 1, 2, 2, ins, outs, kInvalidArgument, false},
        {"no output bus", kSample32, 64, 1, 0, 2, 2, ins, outs, kResultOk, false},
        {"output without channels", kSample32, 64, 1, 1, 2, 0, ins, outs, kResultOk, false},
        {"mono output", kSample32, 64, 1, 1, 2, 1, ins, outs, kResultOk, false},
        {"null output pointers", kSample32, 64, 1, 1, 2, 2, ins, nullptr, kResultOk, false},
        {"one null output channel", kSample32, 64, 1, 1, 2, 2, ins, halfOuts, kResultOk, false},
        {"no input bus", kSample32, 64, 0, 1, 2, 2, ins, outs, kResultOk, true},
        {"null input pointers", kSample32, 64, 1, 1, 2, 2, nullptr, outs, kResultOk, true},
        {"mono input", kSample32, 64, 1, 1, 1, 2, ins, outs, kResultOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(l.begin(), l.end(), markerFloat());
        std::fill(r.begin(), r.end(), markerFloat());
        AudioBusBuffers in{};
        in.numChannels = c.inChannels;
        in.channelBuffers32 = c.inBuffers;
        AudioBusBuffers out{};
        out.numChannels = c.outChannels;
        out.channelBuffers32 = c.outBuffers;
        // Both channel bits are set beforehand, so the later check for 0 passes only if the
        // plug-in cleared them itself.
        out.silenceFlags = 3;
        ProcessData data{};
        data.symbolicSampleSize = c.sampleSize;
        data.numSamples = c.frames;
        data.numInputs = c.numInputs;
        data.numOutputs = c.numOutputs;
        data.inputs = c.numInputs > 0 ? &in : nullptr;
        data.outputs = c.numOutputs > 0 ? &out : nullptr;
        EXPECT_EQ(plugin.processor->process(&data), c.expected);
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(isMarker(l[i]), !c.written) << i;
            ASSERT_EQ(isMarker(r[i]), !c.written) << i;
            if (c.written) {
                // Needed besides the marker check, because a NaN with different bits would count
                // as written.
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
            }
        }
        if (c.written) {
            EXPECT_EQ(out.silenceFlags, 0u);
        }
        EXPECT_TRUE(std::all_of(inL.begin(), inL.end(), [](float x) { return x == 0.5f; }));
    }
}

// A missing input is silence: the same bytes as VST 2.4 sent zeros.
TEST_F(Vst3Process, MissingInputIsSilence) {
    Signal<float> zeros{std::vector<float>(3000), std::vector<float>(3000)};
    const auto expected = renderVst2(reference, 44100.0, zeros, {500}, startValues(1.0, 1.0, 1.0));
    Vst3Instance plugin(module);
    plugin.start(44100.0);
    ParamChanges queues;
    for (const Change& c : startValues(1.0, 1.0, 1.0))
        queues.add(static_cast<ParamID>(c.param), 0, c.value);
    // Filled with 1.0 rather than zeros, so that frames the plug-in failed to write would not pass
    // for silence.
    Signal<float> actual{std::vector<float>(3000, 1.0f), std::vector<float>(3000, 1.0f)};
    for (std::size_t at = 0; at < 3000; at += 500) {
        float* outs[2] = {actual.left.data() + at, actual.right.data() + at};
        AudioBusBuffers out{};
        out.numChannels = 2;
        out.channelBuffers32 = outs;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 500;
        // The input count and pointer stay zero from the initialisation, which is the missing
        // input under test.
        data.numOutputs = 1;
        data.outputs = &out;
        // The values are sent with the first of the six blocks only and must hold for the rest, as
        // in the reference render.
        data.inputParameterChanges = at == 0 ? &queues : nullptr;
        ASSERT_EQ(plugin.processor->process(&data), kResultOk);
    }
    EXPECT_EQ(firstDifference(expected.left, actual.left), -1);
    EXPECT_EQ(firstDifference(expected.right, actual.right), -1);
}

// The gain-change meter reaches the host as one point at each block's last
// frame on the output changes, the reading getParamNormalized gives too: the
// top (0 dB) at strength 0, lower on loud noise at full strength.
TEST_F(Vst3Process, TheMeterIsReportedInTheOutputChanges) {
    for (const double strength : {0.0, 1.0}) {
        SCOPED_TRACE(strength);
        Vst3Instance plugin(module);
        plugin.start(44100.0);
        ParamChanges queues;
        queues.add(kParamStrength, 0, strength);
        auto input = noiseSignal<float>(2048, 11);
        Signal<float> output{std::vector<float>(2048), std::vector<float>(2048)};
        double lowest = 1.0;
        for (std::size_t at = 0; at < 2048; at += 512) {
            const float* ins[2] = {input.left.data() + at, input.right.data() + at};
            float* outs[2] = {output.left.data() + at, output.right.data() + at};
            AudioBusBuffers in{};
            in.numChannels = 2;
            // The host structure takes pointers to non-const samples even for inputs, hence the
            // cast.
            in.channelBuffers32 = const_cast<float**>(ins);
            AudioBusBuffers out{};
            out.numChannels = 2;
            out.channelBuffers32 = outs;
            // Created anew for each block, so the counts of one queue and one point below apply to
            // this block alone.
            ParamChanges reported;
            ProcessData data{};
            data.symbolicSampleSize = kSample32;
            data.numSamples = 512;
            data.numInputs = 1;
            data.inputs = &in;
            data.numOutputs = 1;
            data.outputs = &out;
            data.inputParameterChanges = at == 0 ? &queues : nullptr;
            data.outputParameterChanges = &reported;
            ASSERT_EQ(plugin.processor->process(&data), kResultOk);
            ASSERT_EQ(reported.getParameterCount(), 1);
            IParamValueQueue* queue = reported.getParameterData(0);
            ASSERT_NE(queue, nullptr);
            EXPECT_EQ(queue->getParameterId(), 3u);
            ASSERT_EQ(queue->getPointCount(), 1);
            // Starting values that the checks below would reject, so a `getPoint` that filled in
            // nothing could not pass.
            int32 offset = -1;
            ParamValue value = -1.0;
            ASSERT_EQ(queue->getPoint(0, &offset, &value), kResultOk);
            EXPECT_EQ(offset, 511);
            EXPECT_EQ(value, plugin.controller->getParamNormalized(3));
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 1.0);
            lowest = std::min(lowest, value);
        }
        // No reading may exceed 1, so a lowest value of exactly 1.0 means all four blocks read the
        // top. At full strength, 1/90 of the range stands for 1 dB, and at least one block has to
        // fall below 1 - 1/90, about 0.989.
        if (strength == 0.0)
            EXPECT_EQ(lowest, 1.0);
        else
            EXPECT_LT(lowest, 1.0 - 1.0 / 90.0) << "more than 1 dB of reduction";
    }
}

} // namespace
} // namespace mellix::test::vst3
