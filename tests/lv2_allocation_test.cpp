// Memory through the LV2 test build of the module, whose operator new counts
// every allocation and can fail the Nth one: a host's audio thread calls
// connect_port, activate, run and deactivate, and none of them may allocate.
#include "formats/lv2/ports.h"
#include "support/alloc_hooks_test.h"
#include "support/lv2_hosts.h"
#include "support/stereo.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mellix::test {
namespace {

class Lv2Allocation : public AllocHooksTest<Lv2Module> {
  protected:
    Lv2Allocation() : AllocHooksTest(MELLIX_LV2_ALLOCHOOKS_PATH) {}
    const LV2_Descriptor* descriptor() const { return module.descriptor(); }
};

TEST_F(Lv2Allocation, FailingEachInstantiateStepGivesNullAndHoldsNothing) {
    static const LV2_Feature* const noFeatures[] = {nullptr};
    const std::int64_t baseline = hooks->liveBlocks.load();
    const std::int64_t before = hooks->allocations.load();
    descriptor()->cleanup(descriptor()->instantiate(descriptor(), 44100.0, "", noFeatures));
    const std::int64_t steps = hooks->allocations.load() - before;
    ASSERT_GE(steps, 1);
    RecordProperty("instantiate_allocations", static_cast<int>(steps));
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);

    for (std::int64_t step = 1; step <= steps; ++step) {
        hooks->failAt = hooks->attempts.load() + step;
        LV2_Handle handle = descriptor()->instantiate(descriptor(), 44100.0, "", noFeatures);
        hooks->failAt = 0;
        EXPECT_EQ(handle, nullptr) << "allocation step " << step << " of " << steps;
        EXPECT_EQ(hooks->liveBlocks.load(), baseline) << "held after failing step " << step;
        if (handle != nullptr)
            descriptor()->cleanup(handle);
    }
}

// From instantiate to cleanup: controls connected and not, audio ports
// moved between runs, inputs left unconnected (read as silence, in pieces
// when the run is long), outputs missing, zero-length runs, activate again.
TEST_F(Lv2Allocation, ConnectActivateRunAndDeactivateAllocateNothing) {
    const std::int64_t baseline = hooks->liveBlocks.load();
    const auto music = musicLike<float>(4096);
    Stereo<float> first(4096), second(4096);
    {
        Lv2Instance fx(descriptor(), 48000.0, lv2BundlePath());
        ASSERT_TRUE(fx);
        const std::int64_t before = hooks->attempts.load();
        float controls[3] = {1.0f, 0.8f, 0.6f};
        for (int round = 0; round < 3; ++round) {
            for (std::uint32_t port = 0; port < 3; ++port)
                fx.connect(port, round == 1 ? nullptr : &controls[port]);
            Stereo<float>& out = round == 1 ? second : first;
            fx.connect(lv2::kPortInLeft, music.left.data());
            fx.connect(lv2::kPortInRight, music.right.data());
            fx.connect(lv2::kPortOutLeft, out.left.data());
            fx.connect(lv2::kPortOutRight, out.right.data());
            fx.run(512);
            fx.run(0);
            fx.disconnect(lv2::kPortInLeft);
            fx.run(4096);
            fx.disconnect(lv2::kPortInRight);
            fx.run(4096);
            fx.disconnect(lv2::kPortOutLeft);
            fx.run(256);
            fx.reactivate();
        }
        EXPECT_EQ(hooks->attempts.load(), before);
    }
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);
}

} // namespace
} // namespace mellix::test
