// Memory through the allocation-counting build of the VST3 binary: failing
// each creation step, and no allocation at all once an instance runs.
#include "support/alloc_hooks.h"
#include "support/hosts.h"

#include <gtest/gtest.h>

#include <vector>

namespace mellix::test::vst3 {
namespace {

// The counters belong to the loaded binary, so they are reached through a symbol it exports. If
// loading fails, `hooks` stays null, which is why TearDown() checks it.
class Vst3Allocation : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        auto hooksProc =
            reinterpret_cast<MellixAllocHooksProc>(module.library().symbol(kAllocHooksSymbol));
        ASSERT_NE(hooksProc, nullptr);
        hooks = hooksProc();
        hooks->failAt = 0;
    }
    void TearDown() override {
        // An assertion can leave a test with a failure still armed; clearing it here lets the
        // module be left and unloaded normally.
        if (hooks != nullptr)
            hooks->failAt = 0;
    }
    Vst3Module module{MELLIX_VST3_ALLOCHOOKS_PATH};
    MellixAllocHooks* hooks = nullptr;
};

TEST_F(Vst3Allocation, FailingEachCreationStepGivesOutOfMemoryAndHoldsNothing) {
    const std::int64_t baseline = hooks->liveBlocks.load();
    // The probe's whole life is counted, and the loop below then expects each of those allocations
    // to be one that createInstance() makes.
    const std::int64_t before = hooks->allocations.load();
    { Vst3Instance probe(module); }
    const std::int64_t steps = hooks->allocations.load() - before;
    ASSERT_GE(steps, 1);
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);
    for (std::int64_t step = 1; step <= steps; ++step) {
        // The number is absolute: after 10 attempts, step 2 arms the 12th, so one allocation
        // succeeds before the failing one.
        hooks->failAt = hooks->attempts.load() + step;
        // Starts out non-null, so the null check below proves that the failed call cleared it.
        void* obj = &obj;
        const tresult result =
            module.factory()->createInstance(module.classId(), kIComponentIid.data(), &obj);
        hooks->failAt = 0;
        EXPECT_EQ(result, kOutOfMemory) << "step " << step << " of " << steps;
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(hooks->liveBlocks.load(), baseline) << "held after failing step " << step;
        // If creation succeeds against expectation, letting go of the object keeps the later
        // steps' block counts meaningful.
        if (obj != nullptr)
            static_cast<FUnknown*>(obj)->release();
    }
}

TEST_F(Vst3Allocation, CreatingAndReleasingManyInstancesHoldsNothing) {
    const std::int64_t baseline = hooks->liveBlocks.load();
    for (int i = 0; i < 2000; ++i) {
        Vst3Instance plugin(module);
        ASSERT_TRUE(plugin);
    }
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);
}

// Everything a host may call on its audio thread, with every allocation
// failing: nothing may even try.
TEST_F(Vst3Allocation, ProcessingAllocatesNothing) {
    Vst3Instance plugin(module);
    ASSERT_TRUE(plugin);
    plugin.start(48000.0);
    std::vector<float> l(4096, 0.3f), r(4096, -0.3f);
    std::vector<double> dl(4096, 0.3), dr(4096, -0.3);
    ParamChanges queues;
    // Gives each of the two queues 128 points, with parameter 0 switching between 0.0 and 0.5.
    // They are built before the attempts are read, so their own memory plays no part.
    for (int32 offset = 0; offset < 4096; offset += 32) {
        queues.add(0, offset, (offset % 64) / 64.0);
        queues.add(2, offset + 7, 0.5);
    }
    MemoryStream saved;
    const std::int64_t attempts = hooks->attempts.load();
    // Arms the very next attempt. The count is compared at the end as well, so an attempt whose
    // failure was quietly handled still shows.
    hooks->failAt = attempts + 1;
    for (int block = 0; block < 20; ++block) {
        EXPECT_EQ(plugin.process<float>(l.data(), r.data(), l.data(), r.data(), 4096, &queues),
                  kResultOk);
        EXPECT_EQ(plugin.process<double>(dl.data(), dr.data(), dl.data(), dr.data(), 4096, &queues),
                  kResultOk);
        EXPECT_EQ(plugin.flush(&queues), kResultOk);
        EXPECT_EQ(plugin.processor->setProcessing(static_cast<TBool>(block % 2)), kResultOk);
        EXPECT_EQ(plugin.controller->setParamNormalized(1, 0.5), kResultOk);
        EXPECT_EQ(plugin.controller->getParamNormalized(1), 0.5);
        EXPECT_EQ(plugin.component->getState(&saved), kResultOk);
    }
    EXPECT_EQ(hooks->attempts.load(), attempts) << "an allocation was attempted";
    hooks->failAt = 0;
}

} // namespace
} // namespace mellix::test::vst3
