// Memory through the test build of Mellix.clap, whose operator new counts
// every allocation and can fail the Nth one.
#include "support/alloc_hooks.h"
#include "support/clap_fixture.h"
#include "support/test_signals.h"

namespace mellix::test {
namespace {

// Reaches the allocation hooks through a symbol looked up in the test build. failAt is an attempt
// number, and 0 leaves it disarmed; it is cleared on both sides of a test so that no armed failure
// strikes while the members are destroyed.
class ClapAllocation : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(library.loaded()) << library.error();
        auto hooksProc = reinterpret_cast<MellixAllocHooksProc>(library.symbol(kAllocHooksSymbol));
        ASSERT_NE(hooksProc, nullptr);
        hooks = hooksProc();
        hooks->failAt = 0;
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, and then hooks may still
        // be null.
        if (hooks != nullptr)
            hooks->failAt = 0;
    }
    // The same file twice: the module for the host, the library handle for
    // the hooks symbol.
    ClapModule module{MELLIX_CLAP_ALLOCHOOKS_PATH};
    ModuleLibrary library{MELLIX_CLAP_ALLOCHOOKS_PATH};
    ClapTestHost host;
    MellixAllocHooks* hooks = nullptr;
};

// One instance is created and destroyed to count its allocations, then creation is repeated with
// each of them failing in turn: a count of 3 gives steps 1, 2 and 3.
TEST_F(ClapAllocation, FailingEachCreationStepGivesNullAndHoldsNothing) {
    const std::int64_t baseline = hooks->liveBlocks.load();
    const std::int64_t before = hooks->allocations.load();
    { ClapInstance probe(module, host); }
    const std::int64_t steps = hooks->allocations.load() - before;
    // With a count of zero the loop below would never run and the test would pass without checking
    // a failure.
    ASSERT_GE(steps, 1);
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);
    for (std::int64_t step = 1; step <= steps; ++step) {
        // Steps are counted from the attempts already made: after 40 attempts, step 2 arms attempt
        // 42.
        hooks->failAt = hooks->attempts.load() + step;
        const clap_plugin* p =
            module.factory->create_plugin(module.factory, host.record(), "com.tallowpine.mellix");
        // Disarmed at once, because a failure that was not reached would otherwise hit a later
        // allocation.
        hooks->failAt = 0;
        EXPECT_EQ(p, nullptr) << "allocation step " << step << " of " << steps;
        EXPECT_EQ(hooks->liveBlocks.load(), baseline) << "held after failing step " << step;
        // An instance that was created against expectation is released, so that it does not upset
        // the counts of the following steps.
        if (p != nullptr)
            p->destroy(p);
    }
}

// The balance is compared after all 2000 lifetimes, so one block kept per instance would show as
// 2000. Each instance is also started, which brings in what activation allocates.
TEST_F(ClapAllocation, CreatingAndDestroyingManyInstancesHoldsNothing) {
    const std::int64_t baseline = hooks->liveBlocks.load();
    for (int i = 0; i < 2000; ++i) {
        ClapInstance fx(module, host);
        ASSERT_TRUE(fx);
        ASSERT_TRUE(fx.start());
    }
    EXPECT_EQ(hooks->liveBlocks.load(), baseline);
}

// Nothing on the audio thread allocates: process in both paths with events,
// flush, reset, start and stop; nor do the main thread's value, text and
// state requests.
TEST_F(ClapAllocation, ProcessingAndRequestsAllocateNothing) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx.start(44100.0, 1024));
    const auto music = musicLike<float>(1024);
    const auto musicD = musicLike<double>(1024);
    std::vector<float> outL(1024), outR(1024);
    std::vector<double> dOutL(1024), dOutR(1024);
    EventList events;
    // One event every 32 frames, spread over the three parameters with values from 0 to 1: frame
    // 32 sets parameter 2 to 4/6.
    for (std::uint32_t f = 0; f < 1024; f += 32)
        events.value(f, f % 3, (f % 7) / 6.0);
    StereoBlock<float> block(music.left.data(), music.right.data(), outL.data(), outR.data(), 1024,
                             events.input());
    StereoBlock<double> blockD(musicD.left.data(), musicD.right.data(), dOutL.data(), dOutR.data(),
                               1024, events.input());
    OutStream out;
    // Enough room for the 12-byte state, so saving does not grow the vector; clear() in the loop
    // keeps the capacity.
    out.bytes.reserve(64);
    const std::vector<unsigned char> chunk{0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F};
    char text[32];
    double value = 0.0;
    // Taken once the buffers, events and instance are ready. Attempts are compared, not live
    // blocks, so memory taken and given back within a call counts as well.
    const std::int64_t before = hooks->attempts.load();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(fx.run(block.process), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(fx.run(blockD.process), CLAP_PROCESS_CONTINUE);
        fx.params->flush(fx.plugin, events.input(), nullptr);
        fx.plugin->reset(fx.plugin);
        fx.plugin->stop_processing(fx.plugin);
        EXPECT_TRUE(fx.plugin->start_processing(fx.plugin));
        for (clap_id id = 0; id < 3; ++id) {
            fx.params->get_value(fx.plugin, id, &value);
            fx.params->value_to_text(fx.plugin, id, 0.7, text, sizeof text);
            fx.params->text_to_value(fx.plugin, id, "0.699999", &value);
        }
        out.bytes.clear();
        EXPECT_TRUE(fx.state->save(fx.plugin, out.stream()));
        InStream in(chunk);
        EXPECT_TRUE(fx.state->load(fx.plugin, in.stream()));
    }
    EXPECT_EQ(hooks->attempts.load(), before);
}

} // namespace
} // namespace mellix::test
