// Instances under concurrent host requests, as hosts really send them:
// processing on an audio thread while other threads read and write
// parameters, save and restore chunks and ask for texts; and many instances
// processing at once. Built with the tsan preset, any data race fails these
// tests; in every build they check the audio that comes out.
#include "support/hosts.h"
#include "support/linked_plugin.h"

#include "dsp/guard_noise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace mellix::test {
namespace {

// Even blocks are float and odd ones double, so a run has 120 of each, and the schedule takes 12
// steps.
constexpr int kBlocks = 240;
constexpr std::size_t kFrames = 256;

// Block b's input: two detuned tones with a little deterministic noise.
template <typename Sample>
void fillInput(int block, std::vector<Sample>& l, std::vector<Sample>& r) {
    l.resize(kFrames);
    r.resize(kFrames);
    // The seed depends on the block number alone. Every run therefore gets identical input, and
    // threads filling their own buffers share no generator.
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(block);
    for (std::size_t i = 0; i < kFrames; ++i) {
        // Counts frames from the start of the run, so the tones continue across block borders:
        // block 1 begins at 256.
        const double t =
            static_cast<double>(block * static_cast<int>(kFrames) + static_cast<int>(i));
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 give 0 up to just under 2; less 1 and scaled, the
        // noise stays within -0.01 to 0.01.
        const double n = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.01;
        l[i] = static_cast<Sample>(0.6 * std::sin(t * 0.031) + n);
        r[i] = static_cast<Sample>(0.5 * std::sin(t * 0.047 + 1.0) - n);
    }
}

// The parameter schedule the processing thread follows, block by block.
void applySchedule(Instance& fx, int block) {
    // Values change at every twentieth block only. Block 60 is step 3: strength 0.75, output 0.5
    // and dry/wet 0.5.
    if (block % 20 != 0)
        return;
    const int step = block / 20;
    fx.setParameter(kParamStrength, static_cast<float>(step % 5) * 0.25f);
    fx.setParameter(kParamOutput, 0.5f + static_cast<float>(step % 3) * 0.25f);
    fx.setParameter(kParamDryWet, step % 4 == 3 ? 0.5f : 1.0f);
}

// Each path's samples in block order, with a block's left channel followed by its right.
struct Output {
    std::vector<float> floats;
    std::vector<double> doubles;
};

bool allFinite(const Output& out) {
    for (float x : out.floats)
        if (!std::isfinite(x))
            return false;
    for (double x : out.doubles)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Runs the blocks on the calling thread, float and double blocks in turn.
Output processBlocks(Instance& fx, bool followSchedule) {
    Output out;
    std::vector<float> inL, inR, outL, outR;
    std::vector<double> dInL, dInR, dOutL, dOutR;
    for (int b = 0; b < kBlocks; ++b) {
        // Without the schedule this thread sets no parameters, which leaves them to the caller or
        // to other threads.
        if (followSchedule)
            applySchedule(fx, b);
        if (b % 2 == 0) {
            fillInput(b, inL, inR);
            fx.process(inL, inR, outL, outR);
            out.floats.insert(out.floats.end(), outL.begin(), outL.end());
            out.floats.insert(out.floats.end(), outR.begin(), outR.end());
        } else {
            fillInput(b, dInL, dInR);
            fx.process(dInL, dInR, dOutL, dOutR);
            out.doubles.insert(out.doubles.end(), dOutL.begin(), dOutL.end());
            out.doubles.insert(out.doubles.end(), dOutR.begin(), dOutR.end());
        }
    }
    return out;
}

// Threads that repeat a set of requests on one instance until stopped. The
// processing starts only once every thread has been round at least once.
class RequestThreads {
  public:
    template <typename... Loops> explicit RequestThreads(Loops... loops) {
        (start(loops), ...);
        // Waiting for a full round from each thread makes sure the requests really overlap the
        // processing, even if a thread is slow to start.
        for (const auto& count : rounds)
            while (count->load() == 0)
                std::this_thread::yield();
    }
    ~RequestThreads() { stop(); }
    // Each loop finishes its current round before its thread ends. The joinable check lets the
    // destructor call this again after an explicit stop.
    void stop() {
        running = false;
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }

  private:
    template <typename Loop> void start(Loop loop) {
        rounds.push_back(std::make_unique<std::atomic<long>>(0));
        // The thread keeps a pointer to the counter itself, because later calls may reallocate the
        // vector while this thread runs; the counter stays where it is.
        std::atomic<long>* count = rounds.back().get();
        // The loop is copied, but whatever it captured by reference must outlive the threads. The
        // tests therefore declare this object after the instance, in an inner scope.
        threads.emplace_back([this, loop, count] {
            while (running) {
                loop();
                ++*count;
            }
        });
    }
    std::atomic<bool> running{true};
    std::vector<std::unique_ptr<std::atomic<long>>> rounds;
    std::vector<std::thread> threads;
};

// Reads every parameter, its display and name, and asks two capabilities.
void readTexts(Instance& fx) {
    for (VstInt32 i = 0; i < kNumParameters; ++i) {
        const float value = fx.getParameter(i);
        // Must hold for any value seen, even while another thread is writing.
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
        EXPECT_FALSE(fx.text(effGetParamDisplay, i).empty());
        EXPECT_FALSE(fx.text(effGetParamName, i).empty());
    }
    char yes[] = "x2in2out";
    char no[] = "receiveVstMidiEvent";
    EXPECT_EQ(fx.dispatch(effCanDo, 0, 0, yes), 1);
    EXPECT_EQ(fx.dispatch(effCanDo, 0, 0, no), -1);
}

class Concurrency : public ::testing::Test {
  protected:
    // The noise counters are shared by all instances in the process, so each test starts them from
    // the same point.
    void SetUp() override { resetNoiseCounters(); }
};

TEST_F(Concurrency, ReadersLeaveTheOutputUnchanged) {
    Output alone;
    {
        Instance fx(linkedEntry);
        ASSERT_TRUE(fx);
        alone = processBlocks(fx, true);
    }
    // The first run advanced the shared counters. Without this reset the second run would get
    // different noise and the comparison would fail.
    resetNoiseCounters();
    Instance fx(linkedEntry);
    ASSERT_TRUE(fx);
    Output observed;
    {
        // The readers are joined at the end of this scope, before the results are compared.
        RequestThreads readers([&fx] { readTexts(fx); },
                               [&fx] {
                                   EXPECT_EQ(fx.chunk().size(), 12u);
                                   EXPECT_EQ(fx.chunk(true).size(), 12u);
                               });
        observed = processBlocks(fx, true);
    }
    // Sizes come first, since memcmp below reads as many bytes from both buffers as the baseline
    // holds.
    ASSERT_EQ(observed.floats.size(), alone.floats.size());
    ASSERT_EQ(observed.doubles.size(), alone.doubles.size());
    EXPECT_EQ(std::memcmp(observed.floats.data(), alone.floats.data(),
                          alone.floats.size() * sizeof(float)),
              0);
    EXPECT_EQ(std::memcmp(observed.doubles.data(), alone.doubles.data(),
                          alone.doubles.size() * sizeof(double)),
              0);
    EXPECT_TRUE(allFinite(observed));
}

TEST_F(Concurrency, WritersDuringProcessing) {
    Instance fx(linkedEntry);
    ASSERT_TRUE(fx);
    std::atomic<std::uint32_t> seed{1};
    auto nextValue = [&seed] {
        // The atomic add gives each call its own step, whichever thread makes it. The first call
        // takes seed 1: the product shifted by 8 is 10368889, and divided by 2^24 that is about
        // 0.618.
        const std::uint32_t s = seed.fetch_add(0x9E3779B9u) * 2654435761u;
        return static_cast<float>(s >> 8) / 16777216.0f; // [0, 1)
    };
    Output out;
    {
        RequestThreads writers(
            [&] {
                for (VstInt32 i = 0; i < kNumParameters; ++i)
                    fx.setParameter(i, nextValue());
                readTexts(fx);
            },
            [&] {
                std::vector<unsigned char> saved = fx.chunk();
                // A failure here returns from this lambda only; the thread still counts the round
                // and goes on.
                ASSERT_EQ(saved.size(), 12u);
                EXPECT_EQ(fx.restore(saved), 0);
                const float values[3] = {nextValue(), nextValue(), nextValue()};
                std::vector<unsigned char> made(12);
                std::memcpy(made.data(), values, sizeof values); // little-endian machine
                EXPECT_EQ(fx.restore(made, true), 0);
            });
        // Eight passes make 1920 blocks under constant writes. The output cannot be predicted, so
        // only finite samples and valid gains are checked.
        for (int b = 0; b < 8; ++b) {
            const Output part = processBlocks(fx, false);
            EXPECT_TRUE(allFinite(part));
            // Read between passes on the thread that does the processing, so no block is running
            // on this instance meanwhile.
            const dsp::ProcessorState& state = mellixOf(fx.effect()).model().state();
            for (const auto* chain : {&state.left, &state.right})
                for (const dsp::GainStage& stage : *chain)
                    EXPECT_TRUE(stage.gain >= 0.0 && stage.gain <= 1.0) << stage.gain;
        }
    }
}

TEST_F(Concurrency, EightInstancesProcessAtOnce) {
    constexpr int kInstances = 8;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element without a lock and nothing
    // moves.
    std::vector<Output> outputs(kInstances);
    for (int n = 0; n < kInstances; ++n)
        threads.emplace_back([n, &outputs] {
            Instance fx(linkedEntry);
            // An instance that fails to open leaves its output empty, and the size check after the
            // join reports it.
            if (fx) {
                fx.setParameter(kParamStrength, static_cast<float>(n) / (kInstances - 1));
                // Even instances follow the schedule, which replaces the strength at block 0; odd
                // ones keep the value set above.
                outputs[static_cast<std::size_t>(n)] = processBlocks(fx, n % 2 == 0);
            }
        });
    // The outputs and the counters are final only after every thread has been joined.
    for (std::thread& t : threads)
        t.join();

    std::int32_t floatFrames = 0;
    std::int32_t doubleFrames = 0;
    for (const Output& out : outputs) {
        ASSERT_EQ(out.floats.size(), kBlocks / 2 * kFrames * 2);
        EXPECT_TRUE(allFinite(out));
        // A frame is one left and one right sample, hence the half: 61440 samples are 30720
        // frames, and eight instances make 245760.
        floatFrames += static_cast<std::int32_t>(out.floats.size() / 2);
        doubleFrames += static_cast<std::int32_t>(out.doubles.size() / 2);
    }
    // Every frame of every instance claimed its own counter step: none lost
    // or taken twice while the instances raced for the shared counters.
    EXPECT_EQ(dsp::floatPathCounters().left.load(),
              dsp::advanceCount(dsp::kLeftCounterStart, floatFrames));
    EXPECT_EQ(dsp::floatPathCounters().right.load(),
              dsp::advanceCount(dsp::kRightCounterStart, floatFrames));
    // The double path has counters of its own, which must advance by the double frames alone.
    EXPECT_EQ(dsp::doublePathCounters().left.load(),
              dsp::advanceCount(dsp::kLeftCounterStart, doubleFrames));
    EXPECT_EQ(dsp::doublePathCounters().right.load(),
              dsp::advanceCount(dsp::kRightCounterStart, doubleFrames));
}

} // namespace
} // namespace mellix::test
