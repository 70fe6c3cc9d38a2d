// The lifecycle through the loaded Mellix.clap: every order of calls a host
// may use, what activate, reset and deactivate do to the stages, and the
// answers to calls made in the wrong state.
#include "support/clap_fixture.h"
#include "support/test_signals.h"

#include "model/processor.h"

#include <cmath>
#include <functional>
#include <string>

namespace mellix::test {
namespace {

using ClapLifecycle = ClapTest;

// A host's sequence of calls, one letter each:
//   i init  a activate  d deactivate  s start  t stop  r reset
//   p process (32-bit)  q process (64-bit)  f flush  x destroy
// Each step's answer is checked against the state it finds.
struct Sequence {
    const char* name;
    const char* calls;
};

const Sequence kSequences[] = {
    {"create and destroy", "x"},
    {"scan", "ix"},
    {"activate, destroy", "iax"},
    {"one session", "iasppptdx"},
    {"many activations", "iaspptdasqtdaspptdx"},
    {"start and stop in one activation", "iaspptspptsqqtdx"},
    {"reset while processing and stopped", "iasprptrspqtdx"},
    {"destroy while processing", "iaspqx"},
    {"deactivate while processing", "iaspdx"},
    {"flush in every state", "fifafsfptfdfx"},
    {"activate twice", "iaax"},
    {"start before activate", "isaspx"},
    {"process without start", "iappdx"},
    {"process while inactive", "ipqiaspx"},
    {"stop and deactivate while inactive", "itdtdx"},
    {"init twice", "iiaspx"},
};

class ClapSequences : public ClapTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ClapSequences, EveryCallAnswersForItsState) {
    const Sequence& seq = kSequences[GetParam()];
    SCOPED_TRACE(seq.name);
    const clap_plugin* p =
        module.factory->create_plugin(module.factory, host.record(), "com.tallowpine.mellix");
    ASSERT_NE(p, nullptr);
    const auto* params = static_cast<const clap_plugin_params*>(p->get_extension(p, "clap.params"));
    bool active = false;
    const auto music = musicLike<float>(256);
    const auto musicD = musicLike<double>(256);
    double rate = 22050.0;
    for (const char* c = seq.calls; *c != '\0'; ++c) {
        SCOPED_TRACE(std::string("call '") + *c + "' at " + std::to_string(c - seq.calls));
        switch (*c) {
        case 'i':
            EXPECT_TRUE(p->init(p));
            break;
        case 'a':
            rate *= 2.0; // a new rate each activation
            EXPECT_EQ(p->activate(p, rate, 1, 256), !active);
            active = true;
            break;
        case 'd':
            p->deactivate(p);
            active = false;
            break;
        case 's':
            EXPECT_EQ(p->start_processing(p), active);
            break;
        case 't':
            p->stop_processing(p);
            break;
        case 'r':
            p->reset(p);
            break;
        case 'p': {
            std::vector<float> outL(256, -7.0f), outR(256, -7.0f);
            StereoBlock<float> block(music.left.data(), music.right.data(), outL.data(),
                                     outR.data(), 256);
            const clap_process_status status = p->process(p, &block.process);
            EXPECT_EQ(status, active ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR);
            for (std::size_t i = 0; i < 256; ++i) {
                ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
                if (!active) {
                    ASSERT_EQ(outL[i], -7.0f) << "wrote audio while inactive";
                }
            }
            break;
        }
        case 'q': {
            std::vector<double> outL(256), outR(256);
            StereoBlock<double> block(musicD.left.data(), musicD.right.data(), outL.data(),
                                      outR.data(), 256);
            EXPECT_EQ(p->process(p, &block.process),
                      active ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR);
            break;
        }
        case 'f': {
            const EventList events = EventList().value(0, 0, 0.5);
            params->flush(p, events.input(), nullptr);
            double v = 0.0;
            EXPECT_TRUE(params->get_value(p, 0, &v));
            EXPECT_EQ(v, 0.5);
            break;
        }
        case 'x':
            p->destroy(p);
            p = nullptr;
            break;
        }
    }
    EXPECT_EQ(p, nullptr) << "every sequence ends in destroy";
    EXPECT_EQ(host.log.otherCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, ClapSequences,
                         ::testing::Range<std::size_t>(0, std::size(kSequences)));

// The model itself, driven the same way, is the reference: activate and
// reset bring the stages and dither back to their creation values, the
// noise counters go on. Both modules' counters start alike, so the
// renders match bit for bit.
TEST_F(ClapLifecycle, ActivateAndResetRestartTheStages) {
    const auto music = musicLike<float>(4 * 512, 3);
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    Processor model;
    fx.flush(EventList().value(0, 0, 1.0));
    model.setParameter(0, 1.0f);

    // Per step: what the host does before the next block.
    const std::vector<std::function<void()>> steps{
        [&] { ASSERT_TRUE(fx.start(44100.0, 512)); },
        [] {},
        [&] {
            fx.plugin->reset(fx.plugin);
            model.reset();
        },
        [&] {
            fx.stop();
            ASSERT_TRUE(fx.start(48000.0, 512));
            model.reset();
        },
    };
    const float rates[] = {44100.0f, 44100.0f, 44100.0f, 48000.0f};
    for (std::size_t b = 0; b < steps.size(); ++b) {
        steps[b]();
        const std::vector<float> inL(music.left.begin() + static_cast<long>(b * 512),
                                     music.left.begin() + static_cast<long>((b + 1) * 512));
        const std::vector<float> inR(music.right.begin() + static_cast<long>(b * 512),
                                     music.right.begin() + static_cast<long>((b + 1) * 512));
        std::vector<float> outL, outR, refL(512), refR(512);
        ASSERT_EQ(fx.process(inL, inR, outL, outR), CLAP_PROCESS_CONTINUE);
        model.process(inL.data(), inR.data(), refL.data(), refR.data(), 512, rates[b]);
        ASSERT_EQ(firstDifference(refL, outL, 512), "") << "block " << b;
        ASSERT_EQ(firstDifference(refR, outR, 512), "") << "block " << b;
    }
}

TEST_F(ClapLifecycle, ActivateRefusesRatesAFloatCannotCarry) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    for (const double rate :
         {0.0, -44100.0, std::nan(""), static_cast<double>(INFINITY), 1e300, 1e-300})
        EXPECT_FALSE(fx.plugin->activate(fx.plugin, rate, 1, 512)) << rate;
    EXPECT_TRUE(fx.plugin->activate(fx.plugin, 1e-30, 1, 512)) << "tiny but a float";
    fx.plugin->deactivate(fx.plugin);
}

// Many cycles of deactivate and activate at changing rates and block
// sizes: each gives finite output.
TEST_F(ClapLifecycle, ActivationCyclesKeepTheOutputValid) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    fx.flush(EventList().value(0, 0, 0.8));
    const double rates[] = {8000.0, 44100.0, 768000.0, 1234.5678, 96000.0};
    for (int cycle = 0; cycle < 25; ++cycle) {
        const std::uint32_t frames = 1 + static_cast<std::uint32_t>(cycle * 97 % 2048);
        ASSERT_TRUE(fx.start(rates[cycle % 5], frames));
        const auto music = musicLike<float>(frames, static_cast<std::uint32_t>(cycle));
        std::vector<float> outL, outR;
        ASSERT_EQ(fx.process(music.left, music.right, outL, outR), CLAP_PROCESS_CONTINUE);
        for (std::size_t i = 0; i < frames; ++i)
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
        if (cycle % 3 == 0)
            fx.plugin->reset(fx.plugin);
        fx.stop();
    }
}

} // namespace
} // namespace mellix::test
