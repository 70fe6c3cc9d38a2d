// Processing through the loaded Mellix.clap: the same bytes as the VST 2.4
// build, events cut the block where they lie, and every buffer shape a host
// may send gets a defined answer.
#include "support/clap_fixture.h"
#include "support/test_signals.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace mellix::test {
namespace {

// A sample no output of ours can be: a NaN with a payload.
template <typename Sample> Sample marker() {
    // The branch is chosen at compile time from the sample's size, and the cast carries the exact
    // bits over.
    if constexpr (sizeof(Sample) == 4)
        return std::bit_cast<float>(0x7FC0BEEFu);
    else
        return std::bit_cast<double>(0x7FF8DEADBEEF0001ull);
}
template <typename Sample> bool isMarker(Sample x) {
    using Bits = std::conditional_t<sizeof(Sample) == 4, std::uint32_t, std::uint64_t>;
    // Compared as integers because a NaN is unequal to everything, itself included. An ordinary
    // NaN in the output has other bits and does not pass for the marker.
    return std::bit_cast<Bits>(x) == std::bit_cast<Bits>(marker<Sample>());
}

// Holds the bit-for-bit comparison that the parameterised fixtures below inherit. It is a
// template, so the 32-bit and 64-bit paths go through the same checks.
class ClapProcess : public ClapTest {
  protected:
    // Renders music through CLAP (events inside the blocks) and through the
    // VST 2.4 build (values set between sub-blocks) and compares every bit.
    // Each CLAP output buffer is longer than the block and pre-filled with the
    // marker: every sample of the block must be written, none past it.
    template <typename Sample>
    void expectSameAsVst2(double rate, const std::vector<std::uint32_t>& blocks,
                          const std::vector<std::vector<Change>>& changes, bool inPlace = false) {
        // A first pass over the sizes: the sum is the length of music needed, and the largest is
        // the maximum promised to activate. Starting at 1 keeps that maximum valid even when the
        // list is empty.
        std::size_t total = 0;
        std::uint32_t largest = 1;
        for (std::uint32_t n : blocks) {
            total += n;
            largest = std::max(largest, n);
        }
        // One stretch of music is cut into consecutive blocks, and neither side is reset between
        // them, so a stage state that goes wrong in one block can show in a later one.
        const auto music = musicLike<Sample>(total, 7);
        ClapInstance fx(module, host);
        ASSERT_TRUE(fx);
        ASSERT_TRUE(fx.start(rate, largest));
        Vst2Reference vst(static_cast<float>(rate));
        ASSERT_TRUE(vst);

        constexpr std::size_t kGuard = 8;
        std::size_t at = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::uint32_t n = blocks[b];
            const std::vector<Change> none;
            // Blocks beyond the end of the list have no changes. A test that gives one inner list
            // therefore sets its values in the first block and runs the remaining blocks with
            // them.
            const std::vector<Change>& blockChanges = b < changes.size() ? changes[b] : none;
            std::vector<Sample> inL(music.left.begin() + at, music.left.begin() + at + n);
            std::vector<Sample> inR(music.right.begin() + at, music.right.begin() + at + n);
            // In place, the plug-in overwrites its input, so the reference must read from these
            // copies. Out of place, they show whether the input was left alone.
            const std::vector<Sample> keepL = inL, keepR = inR;
            std::vector<Sample> outL(n + kGuard, marker<Sample>());
            std::vector<Sample> outR(n + kGuard, marker<Sample>());
            Sample* writeL = inPlace ? inL.data() : outL.data();
            Sample* writeR = inPlace ? inR.data() : outR.data();
            // Kept in a named variable so that the list lives until the run below is over.
            const EventList events = eventsOf(blockChanges);
            StereoBlock<Sample> block(inL.data(), inR.data(), writeL, writeR, n, events.input());
            ASSERT_EQ(fx.run(block.process), CLAP_PROCESS_CONTINUE) << "block " << b;

            std::vector<Sample> refL(n), refR(n);
            vst.processWithChanges(keepL.data(), keepR.data(), refL.data(), refR.data(), n,
                                   blockChanges);
            // Copied from wherever the plug-in wrote, which is the input vectors in place and the
            // output vectors otherwise, and cut to the block's length without the guard.
            const std::vector<Sample> gotL(writeL, writeL + n), gotR(writeR, writeR + n);
            ASSERT_EQ(firstDifference(refL, gotL, n), "") << "left, block " << b;
            ASSERT_EQ(firstDifference(refR, gotR, n), "") << "right, block " << b;
            // In place, the output vectors are never handed over and the input is meant to change,
            // so neither check would mean anything there.
            if (!inPlace) {
                for (std::size_t i = n; i < n + kGuard; ++i)
                    ASSERT_TRUE(isMarker(outL[i]) && isMarker(outR[i])) << "wrote past the block";
                ASSERT_EQ(firstDifference(keepL, inL, n), "") << "changed the input";
                ASSERT_EQ(firstDifference(keepR, inR, n), "") << "changed the input";
            }
            at += n;
        }
    }
};

std::vector<std::uint32_t> repeated(std::uint32_t block, std::size_t count) {
    return std::vector<std::uint32_t>(count, block);
}

TEST_F(ClapProcess, FloatPathEqualsVst2) {
    // A change is written as frame, id, value. All three lie at frame 0 of the first block, so the
    // whole render of 16 times 512 frames runs with them.
    const std::vector<std::vector<Change>> settings{{{0, 0, 0.7}, {0, 1, 0.5}, {0, 2, 0.8}}};
    expectSameAsVst2<float>(48000.0, repeated(512, 16), settings);
}

TEST_F(ClapProcess, DoublePathEqualsVst2) {
    const std::vector<std::vector<Change>> settings{{{0, 0, 0.7}, {0, 1, 0.5}, {0, 2, 0.8}}};
    expectSameAsVst2<double>(48000.0, repeated(512, 16), settings);
}

TEST_F(ClapProcess, InPlaceEqualsVst2OutOfPlace) {
    const std::vector<std::vector<Change>> settings{{{0, 0, 1.0}}};
    // The last argument makes each output pointer the same as its input pointer. The reference
    // still renders into separate buffers, so a sample overwritten before it was read would show
    // as a difference.
    expectSameAsVst2<float>(44100.0, repeated(300, 8), settings, true);
}

TEST_F(ClapProcess, InPlaceDoubleEqualsVst2OutOfPlace) {
    const std::vector<std::vector<Change>> settings{{{0, 0, 0.6}, {0, 2, 0.5}}};
    expectSameAsVst2<double>(44100.0, repeated(300, 8), settings, true);
}

// Where in a block changes lie, and what a list may hold: the output is the
// VST 2.4 render with each value set between the sub-blocks.
struct Schedule {
    const char* name;
    std::vector<Change> changes;
};

const std::vector<Schedule>& schedules() {
    // Built on the first call, so the list is ready whenever the suite below asks for its size
    // during static initialisation. As an example, "inside" divides 1024 frames at 100, 517 and
    // 1023 into runs of 100, 417, 506 and 1.
    static const std::vector<Schedule> all{
        {"at the first frame", {{0, 0, 0.9}}},
        {"inside", {{100, 0, 0.9}, {517, 0, 0.2}, {1023, 1, 0.3}}},
        // Same frame: list order, the last for one id wins.
        {"one frame, list order", {{200, 0, 0.1}, {200, 1, 0.4}, {200, 0, 1.0}}},
        // Past the block: applies after its last frame, heard from the next.
        {"past the end", {{300, 0, 0.8}, {1024, 0, 0.3}, {90000, 2, 0.25}}},
        {"held to the range", {{10, 0, 1.5}, {20, 1, -0.5}, {30, 2, INFINITY}, {40, 0, -INFINITY}}},
        {"NaN keeps the value", {{0, 0, 0.5}, {64, 0, std::nan("")}, {128, 1, std::nan("")}}},
        {"the range's edges", {{0, 0, 0.0}, {1, 0, 1.0}, {2, 1, 0.0}, {3, 1, 1.0}, {4, 2, 0.0}}},
    };
    return all;
}

class ClapEvents : public ClapProcess, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ClapEvents, SplitSampleAccuratelyFloat) {
    const Schedule& s = schedules()[GetParam()];
    SCOPED_TRACE(s.name);
    // The changes in the second block; the third shows what they left.
    expectSameAsVst2<float>(44100.0, repeated(1024, 3), {{}, s.changes, {}});
}

TEST_P(ClapEvents, SplitSampleAccuratelyDouble) {
    const Schedule& s = schedules()[GetParam()];
    SCOPED_TRACE(s.name);
    // Three blocks of 1024: the first at the defaults, the second with the changes, the third with
    // none of its own. A change at frame 1024 lies just behind the second block, so only the third
    // can make it heard.
    expectSameAsVst2<double>(44100.0, repeated(1024, 3), {{}, s.changes, {}});
}

// The range ends before the list's size, so a schedule added to the list is run without any change
// here.
INSTANTIATE_TEST_SUITE_P(Schedules, ClapEvents,
                         ::testing::Range<std::size_t>(0, schedules().size()));

// Changes every 10, 100 and 1000 frames with random values, edges included.
class ClapDenseEvents : public ClapProcess, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ClapDenseEvents, EqualVst2AndStayFinite) {
    const std::uint32_t every = GetParam();
    // Seeded with the interval, so each interval has its own sequence, the same in every run.
    TestRng rng(every);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<Change>> changes;
    for (int b = 0; b < 6; ++b) {
        std::vector<Change> block;
        // The first change is at frame 0. A block of 2048 frames gets 205 changes at an interval
        // of 10, 21 at 100 and 3 at 1000.
        for (std::uint32_t f = 0; f < 2048; f += every) {
            // Two of the four choices are the range's edges, so about half the changes land
            // exactly on 0 or 1. Both random numbers are drawn whichever entry is then picked.
            const double pick[] = {unit(rng), 0.0, 1.0, unit(rng)};
            block.push_back({f, static_cast<clap_id>(rng() % 3), pick[rng() % 4]});
        }
        changes.push_back(block);
    }
    expectSameAsVst2<float>(44100.0, repeated(2048, 6), changes);
}

INSTANTIATE_TEST_SUITE_P(Every, ClapDenseEvents, ::testing::Values(10u, 100u, 1000u));

class ClapRates : public ClapProcess, public ::testing::WithParamInterface<double> {};

TEST_P(ClapRates, EqualVst2AtTheSameRate) {
    const std::vector<std::vector<Change>> settings{{{0, 0, 0.8}}};
    // The helper gives CLAP the rate as a double and the VST 2.4 side as a float. 1234.5678 has no
    // exact float, so that rate also covers the narrowing.
    expectSameAsVst2<float>(GetParam(), repeated(1000, 4), settings);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, ClapRates,
                         ::testing::Values(8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0,
                                           96000.0, 176400.0, 192000.0, 384000.0, 768000.0,
                                           1234.5678, 44100.5));

// Maximum block sizes, every block at the maximum, then random sizes up to it.
class ClapBlockSizes : public ClapProcess, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ClapBlockSizes, EqualVst2AtFixedAndRandomSizes) {
    const std::uint32_t most = GetParam();
    // Large maximums get 3 blocks and small ones 40, which keeps the render short for the former
    // and still gives the latter some length: 3 times 16384 is 49152 frames, 40 times 17 is 680.
    std::vector<std::uint32_t> blocks(most > 2000 ? 3 : 40, most);
    TestRng rng(most);
    for (int i = 0; i < 20; ++i)
        blocks.push_back(1 + rng() % most);
    const std::vector<std::vector<Change>> settings{{{0, 0, 1.0}, {0, 2, 0.7}}};
    expectSameAsVst2<float>(44100.0, blocks, settings);
}

TEST_P(ClapBlockSizes, DoubleEqualsVst2AtRandomSizes) {
    const std::uint32_t most = GetParam();
    std::vector<std::uint32_t> blocks;
    // The seed differs from the one in the test above, so the sizes are not the same again. No
    // block of the full maximum is forced here: activate gets the largest size drawn.
    TestRng rng(most + 1);
    for (int i = 0; i < 12; ++i)
        blocks.push_back(1 + rng() % most);
    const std::vector<std::vector<Change>> settings{{{0, 0, 0.4}}};
    expectSameAsVst2<double>(44100.0, blocks, settings);
}

INSTANTIATE_TEST_SUITE_P(MaxFrames, ClapBlockSizes, ::testing::Values(1u, 17u, 2027u, 16384u));

// Random audio (noise from full scale down to quiet, normal numbers) under
// random values: nothing non-finite and nothing subnormal comes out.
template <typename Sample> void expectClean(const std::vector<Sample>& x, const char* what) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Classified in the sample's own type, which matters for small values: 1e-40 is a normal
        // double but a subnormal float. NaN and infinity fail here too, while zero of either sign
        // passes.
        const int kind = std::fpclassify(x[i]);
        ASSERT_TRUE(kind == FP_NORMAL || kind == FP_ZERO)
            << what << " sample " << i << ": " << x[i];
    }
}

TEST_F(ClapProcess, RandomAudioAndValuesGiveCleanOutput) {
    TestRng rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx.start(48000.0, 4096));
    // The lowest level, 1e-30, is still about eight decades above the smallest normal float, so
    // the input starts out normal but leaves little room for the stages to scale it down.
    const double levels[] = {1.0, 0.25, 1e-3, 1e-6, 1e-20, 1e-30};
    for (int block = 0; block < 60; ++block) {
        const std::uint32_t n = 1 + rng() % 4096;
        const double level = levels[rng() % 6];
        EventList events;
        // The first event is at frame 0 and the gaps are drawn anew each time, from 1 to 700
        // frames, so the times rise and stay inside the block.
        for (std::uint32_t f = 0; f < n; f += 1 + rng() % 700) {
            // The last choice spans -2 to 2, so values outside the range are sent as well.
            const double pick[] = {(unit(rng) + 1.0) / 2.0, 0.0, 1.0, 2.0 * unit(rng)};
            events.value(f, rng() % 3, pick[rng() % 4]);
        }
        // Sample formats alternate on one running instance with no reset between, so whatever
        // state one format leaves behind is what the other continues from.
        if (block % 2 == 0) {
            std::vector<float> inL(n), inR(n), outL, outR;
            for (std::uint32_t i = 0; i < n; ++i) {
                inL[i] = static_cast<float>(level * unit(rng));
                inR[i] = static_cast<float>(level * unit(rng));
            }
            ASSERT_EQ(fx.process(inL, inR, outL, outR, &events), CLAP_PROCESS_CONTINUE);
            expectClean(outL, "left");
            expectClean(outR, "right");
        } else {
            std::vector<double> inL(n), inR(n), outL, outR;
            for (std::uint32_t i = 0; i < n; ++i) {
                inL[i] = level * unit(rng);
                inR[i] = level * unit(rng);
            }
            ASSERT_EQ(fx.process(inL, inR, outL, outR, &events), CLAP_PROCESS_CONTINUE);
            expectClean(outL, "left");
            expectClean(outR, "right");
        }
    }
}

// Events that are not ours change nothing: the render equals VST 2.4 at the
// defaults.
TEST_F(ClapProcess, ForeignAndUnknownEventsChangeNothing) {
    // The same full-sized record is used for every type, and the size in the header is only what
    // the event claims. The value 0.9 is none of the defaults, so an event taken by mistake would
    // show in the values.
    auto event = [](std::uint16_t space, std::uint16_t type, std::uint32_t size, clap_id id) {
        clap_event_param_value e{};
        e.header = {size, 10, space, type, 0};
        e.param_id = id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = 0.9;
        return e;
    };
    EventList events;
    events
        .raw(event(1, CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value), 0)) // foreign space
        .raw(event(0xFFFF, CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value), 1))
        .raw(event(0, CLAP_EVENT_PARAM_MOD, sizeof(clap_event_param_mod), 0))
        .raw(event(0, CLAP_EVENT_PARAM_GESTURE_BEGIN, sizeof(clap_event_param_gesture), 0))
        .raw(event(0, CLAP_EVENT_MIDI, 24, 0))
        .raw(event(0, 200, sizeof(clap_event_param_value), 0))                    // unknown type
        .raw(event(0, CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_header), 0))      // too short
        .raw(event(0, CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value), 3)) // unknown id
        .raw(event(0, CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value), CLAP_INVALID_ID));
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    // The list goes in twice, once through flush while inactive and once inside a block, because
    // each way has to pass over the events by itself.
    fx.flush(events);
    EXPECT_EQ(fx.values(), (std::vector<double>{0.0, 1.0, 1.0}));
    ASSERT_TRUE(fx.start());
    const auto music = musicLike<float>(512);
    std::vector<float> outL, outR;
    ASSERT_EQ(fx.process(music.left, music.right, outL, outR, &events), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(fx.values(), (std::vector<double>{0.0, 1.0, 1.0}));
    // No value is set, so the reference renders at its defaults. The comparison relies on both
    // sides starting at the same default rate.
    Vst2Reference vst;
    std::vector<float> refL(512), refR(512);
    vst.process(music.left.data(), music.right.data(), refL.data(), refR.data(), 512);
    EXPECT_EQ(firstDifference(refL, outL, 512), "");
    EXPECT_EQ(firstDifference(refR, outR, 512), "");
}

// Shapes of a process call the plug-in cannot run: the answer, no audio
// written, the events still applied, and the next good block exactly what
// it would have been without the bad one.
struct BadBlock {
    const char* name;
    clap_process_status answer;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // gets the finished call and both port buffers, and damages what it needs.
    void (*spoil)(clap_process& p, clap_audio_buffer& in, clap_audio_buffer& out);
};

// Each row spoils one thing in an otherwise good call. Only the empty block is answered with
// continue, since having no frames is no error. The oversized count, 0x80000000, is 2147483648,
// one more than an int32 can hold, while the real buffers have 512 samples.
const BadBlock kBadBlocks[] = {
    {"no frames", CLAP_PROCESS_CONTINUE,
     [](clap_process& p, clap_audio_buffer&, clap_audio_buffer&) { p.frames_count = 0; }},
    {"frames beyond int32", CLAP_PROCESS_ERROR,
     [](clap_process& p, clap_audio_buffer&, clap_audio_buffer&) { p.frames_count = 0x80000000u; }},
    {"no output array", CLAP_PROCESS_ERROR,
     [](clap_process& p, clap_audio_buffer&, clap_audio_buffer&) { p.audio_outputs = nullptr; }},
    {"no input array", CLAP_PROCESS_ERROR,
     [](clap_process& p, clap_audio_buffer&, clap_audio_buffer&) { p.audio_inputs = nullptr; }},
    {"no output ports", CLAP_PROCESS_ERROR,
     [](clap_process& p, clap_audio_buffer&, clap_audio_buffer&) { p.audio_outputs_count = 0; }},
    {"no input ports", CLAP_PROCESS_ERROR,
     [](clap_process& p, clap_audio_buffer&, clap_audio_buffer&) { p.audio_inputs_count = 0; }},
    {"mono output", CLAP_PROCESS_ERROR,
     [](clap_process&, clap_audio_buffer&, clap_audio_buffer& out) { out.channel_count = 1; }},
    {"mono input", CLAP_PROCESS_ERROR,
     [](clap_process&, clap_audio_buffer& in, clap_audio_buffer&) { in.channel_count = 1; }},
    {"three output channels", CLAP_PROCESS_ERROR,
     [](clap_process&, clap_audio_buffer&, clap_audio_buffer& out) { out.channel_count = 3; }},
    {"no channel arrays", CLAP_PROCESS_ERROR,
     [](clap_process&, clap_audio_buffer&, clap_audio_buffer& out) { out.data32 = nullptr; }},
    {"32-bit in, 64-bit out", CLAP_PROCESS_ERROR,
     [](clap_process&, clap_audio_buffer&, clap_audio_buffer& out) {
         // The pointer has to be moved before the old field is cleared. It still leads to float
         // buffers of 2048 bytes, where 512 doubles would take 4096, so the plug-in must refuse
         // before it writes.
         out.data64 = reinterpret_cast<double**>(out.data32);
         out.data32 = nullptr;
     }},
};

class ClapBadBlocks : public ClapProcess, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ClapBadBlocks, DefinedAnswerAndNothingPoisoned) {
    const BadBlock& bad = kBadBlocks[GetParam()];
    SCOPED_TRACE(bad.name);
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx.start(44100.0, 512));
    const auto music = musicLike<float>(512);
    std::vector<float> outL(512, marker<float>()), outR(512, marker<float>());
    // For the block without frames both events lie past the end, and they must be applied all the
    // same.
    const EventList events = EventList().value(5, 0, 0.75).value(7, 2, 0.5);
    StereoBlock<float> block(music.left.data(), music.right.data(), outL.data(), outR.data(), 512,
                             events.input());
    // Spoiled only after the block is complete, so the change lands in the record that is then
    // run.
    bad.spoil(block.process, block.input, block.output);
    EXPECT_EQ(fx.run(block.process), bad.answer);
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_TRUE(isMarker(outL[i]) && isMarker(outR[i])) << "wrote audio at " << i;
    // Id 1 had no event and stays at its default of 1.0.
    EXPECT_EQ(fx.values(), (std::vector<double>{0.75, 1.0, 0.5}));

    ASSERT_EQ(fx.process(music.left, music.right, outL, outR), CLAP_PROCESS_CONTINUE);
    // The reference never hears of the spoiled call and is simply set to the values it left. Had
    // that call moved the stages or the noise on by even one sample, the good block would be
    // likely to differ.
    Vst2Reference vst;
    vst.set(0, 0.75f);
    vst.set(2, 0.5f);
    std::vector<float> refL(512), refR(512);
    vst.process(music.left.data(), music.right.data(), refL.data(), refR.data(), 512);
    EXPECT_EQ(firstDifference(refL, outL, 512), "");
    EXPECT_EQ(firstDifference(refR, outR, 512), "");
}

// Sized from the table, so a new row becomes a test case by itself.
INSTANTIATE_TEST_SUITE_P(Shapes, ClapBadBlocks,
                         ::testing::Range<std::size_t>(0, std::size(kBadBlocks)));

TEST_F(ClapProcess, NullProcessRecordAndNullEventListsAreFine) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx.start());
    // The instance is active and processing here, so the error comes from the missing record and
    // not from the state.
    EXPECT_EQ(fx.plugin->process(fx.plugin, nullptr), CLAP_PROCESS_ERROR);
    const auto music = musicLike<double>(64);
    std::vector<double> outL(64), outR(64);
    StereoBlock<double> block(music.left.data(), music.right.data(), outL.data(), outR.data(), 64,
                              nullptr);
    EXPECT_EQ(fx.run(block.process), CLAP_PROCESS_CONTINUE);
    // A list that exists but has no functions to call. It must count as empty, just like the null
    // list before it, and the same block is run again with it.
    clap_input_events empty{nullptr, nullptr, nullptr};
    block.process.in_events = &empty;
    EXPECT_EQ(fx.run(block.process), CLAP_PROCESS_CONTINUE);
}

} // namespace
} // namespace mellix::test
