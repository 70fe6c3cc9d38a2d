// Memory through the test build of the module, whose operator new counts
// every allocation and can fail the Nth one.
#include "support/alloc_hooks_test.h"
#include "support/host_fixture.h"
#include "support/test_signals.h"

#include <vector>

namespace mellix::test {
namespace {

class HostAllocation : public AllocHooksTest<Vst2Module> {
  protected:
    HostAllocation() : AllocHooksTest(MELLIX_ALLOCHOOKS_PATH) {}
    void SetUp() override {
        // The log is shared by the whole process, so counts left by an earlier test are cleared
        // before the base class sets up.
        hostLog().otherCalls = 0;
        hostLog().versionAnswer = kVstVersion;
        AllocHooksTest::SetUp();
    }
    void TearDown() override {
        AllocHooksTest::TearDown();
        // Checked after the base class has torn down, so unexpected host calls made during that
        // step count as well.
        EXPECT_EQ(hostLog().otherCalls.load(), 0);
    }
};

// A trial creation first counts the allocations; then each of them is made to fail once.
TEST_F(HostAllocation, FailingEachCreationStepGivesNullAndHoldsNothing) {
    const std::int64_t baseline = hooks->liveBlocks.load();
    // The inner braces close the probe before the count and the live blocks are read.
    const std::int64_t before = hooks->allocations.load();
    { Instance probe(module.entry()); }
    const std::int64_t steps = hooks->allocations.load() - before;
    // With no steps the loop below would pass without testing anything.
    ASSERT_GE(steps, 1) << "the instance itself; the capability texts are a constant table";
    RecordProperty("creation_allocations", static_cast<int>(steps));
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);

    for (std::int64_t step = 1; step <= steps; ++step) {
        // failAt is a position in the running count of attempts, not a distance: after 40
        // attempts, step 2 sets it to 42.
        hooks->failAt = hooks->attempts.load() + step;
        AEffect* effect = module.entry()(hostCallback);
        // Disarmed at once, so that nothing after the creation can hit the failure.
        hooks->failAt = 0;
        EXPECT_EQ(effect, nullptr) << "allocation step " << step << " of " << steps;
        EXPECT_EQ(hooks->liveBlocks.load(), baseline) << "held after failing step " << step;
        // Closes an instance that was created against expectation, so its memory does not spoil
        // the checks of later steps.
        if (effect != nullptr)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

TEST_F(HostAllocation, CreatingAndClosingManyInstancesHoldsNothing) {
    const std::int64_t baseline = hooks->liveBlocks.load();
    // Each instance is closed at the end of its round, so even a single block lost per round would
    // add up to 10000.
    for (int i = 0; i < 10000; ++i) {
        Instance instance(module.entry());
        ASSERT_TRUE(instance);
    }
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);
}

// Nothing a host may call from its audio thread allocates.
TEST_F(HostAllocation, ProcessingAndParameterRequestsAllocateNothing) {
    Instance instance(module.entry());
    ASSERT_TRUE(instance);
    const auto music = musicLike<float>(1024);
    const auto musicD = musicLike<double>(1024);
    std::vector<float> outL(1024), outR(1024);
    std::vector<double> dOutL(1024), dOutR(1024);
    char text[64];
    char capability[] = "receiveVstMidiEvent";
    // Taken once the instance, signals and output buffers exist, as creating them may allocate.
    // Attempts are counted, so a failed request for memory would show too.
    const std::int64_t before = hooks->attempts.load();
    for (float strength : {0.0f, 0.5f, 1.0f}) {
        instance.setParameter(0, strength);
        instance.process(music.left, music.right, outL, outR);
        instance.process(musicD.left, musicD.right, dOutL, dOutR);
        for (VstInt32 i = 0; i < 3; ++i) {
            instance.getParameter(i);
            instance.dispatch(effGetParamDisplay, i, 0, text);
            instance.dispatch(effGetParamName, i, 0, text);
            instance.dispatch(effGetParamLabel, i, 0, text);
        }
        instance.dispatch(effCanDo, 0, 0, capability);
        instance.dispatch(effMainsChanged, 0, 1);
        instance.dispatch(effMainsChanged, 0, 0);
        instance.chunk();
    }
    // One comparison covers all three strengths and every request above, so a failure does not
    // tell which call allocated.
    EXPECT_EQ(hooks->attempts.load(), before);
}

} // namespace
} // namespace mellix::test
