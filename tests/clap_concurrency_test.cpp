// The CLAP adapter, linked in, under what a host may call on its main thread
// while the audio thread processes: values, their texts and the texts' parse,
// state saves (the audio must come out as it does with no such traffic) and
// state loads. Built with the tsan preset, a data race fails.
#include "support/hosts.h"

#include "dsp/guard_noise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

extern "C" const clap_plugin_entry clap_entry;

namespace mellix::test {
namespace {

constexpr std::uint32_t kBlock = 512;
constexpr int kBlocks = 200;

// The noise counters are process-wide: each render starts them afresh.
void restartNoise() {
    dsp::floatPathCounters().left = dsp::kLeftCounterStart;
    dsp::floatPathCounters().right = dsp::kRightCounterStart;
}

// Two tones in kBlocks blocks, with a Strength and an Output change inside
// each block; all of the output, block after block.
std::vector<float> render(const ClapInstance& fx) {
    std::vector<float> all;
    std::vector<float> l(kBlock), r(kBlock), outL, outR;
    for (int b = 0; b < kBlocks; ++b) {
        for (std::size_t i = 0; i < kBlock; ++i) {
            const double t = b * double{kBlock} + static_cast<double>(i);
            l[i] = static_cast<float>(0.6 * std::sin(t * 0.031));
            r[i] = static_cast<float>(0.5 * std::sin(t * 0.047 + 1.0));
        }
        EventList events;
        events.value(static_cast<std::uint32_t>(b * 11) % kBlock, 1, 0.5 + (b % 3) * 0.25);
        events.value(static_cast<std::uint32_t>(b * 37) % kBlock, 0, (b % 5) * 0.25);
        EXPECT_EQ(fx.process(l, r, outL, outR, &events), CLAP_PROCESS_CONTINUE);
        all.insert(all.end(), outL.begin(), outL.end());
        all.insert(all.end(), outR.begin(), outR.end());
    }
    return all;
}

// Renders on this thread while `traffic` runs again and again on another
// (after it has run twice), as a host's main thread does.
template <typename Traffic>
std::vector<float> renderDuring(const ClapInstance& fx, Traffic traffic) {
    std::atomic<bool> running{true};
    std::atomic<int> rounds{0};
    std::thread main([&] {
        while (running) {
            traffic();
            ++rounds;
        }
    });
    while (rounds.load() < 2)
        std::this_thread::yield();
    std::vector<float> out = render(fx);
    running = false;
    main.join();
    return out;
}

TEST(Concurrency, ClapMainThreadCallsDuringProcessing) {
    ClapModule module(clap_entry, "linked-in Mellix.clap");
    ASSERT_TRUE(module.loaded()) << module.error();
    ClapTestHost host;
    std::vector<float> alone;
    {
        restartNoise();
        ClapInstance fx(module, host);
        ASSERT_TRUE(fx && fx.start(48000.0, kBlock));
        alone = render(fx);
    }
    restartNoise();
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx && fx.start(48000.0, kBlock));
    const std::vector<float> observed = renderDuring(fx, [&] {
        for (clap_id id = 0; id < 3; ++id) {
            const double v = fx.value(id);
            EXPECT_TRUE(v >= 0.0 && v <= 1.0) << v;
            const std::string text = fx.text(id, v);
            EXPECT_TRUE(fx.parse(id, text.c_str())) << text;
        }
        EXPECT_EQ(fx.save().size(), 12u);
    });
    ASSERT_EQ(observed.size(), alone.size());
    EXPECT_EQ(std::memcmp(observed.data(), alone.data(), alone.size() * sizeof(float)), 0);
}

TEST(Concurrency, ClapStateLoadsDuringProcessing) {
    ClapModule module(clap_entry, "linked-in Mellix.clap");
    ASSERT_TRUE(module.loaded()) << module.error();
    ClapTestHost host;
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx && fx.start(48000.0, kBlock));
    const std::vector<unsigned char> initial = fx.save();
    int loads = 0;
    const std::vector<float> out = renderDuring(fx, [&] {
        EXPECT_TRUE(fx.load(initial));
        ++loads;
    });
    for (float y : out)
        ASSERT_TRUE(std::isfinite(y));
    EXPECT_GE(loads, 2);
}

} // namespace
} // namespace mellix::test
