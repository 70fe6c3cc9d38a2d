// The VST3 object under concurrent host requests: processing with queue
// points on one thread while others set and read the controller's values,
// save and restore state, and ask for texts. Built with the tsan preset, a
// data race fails; in every build the audio is checked to be unaffected by
// the controller traffic (it reaches the audio only through the queues).
#include "formats/vst3/class_info.h"
#include "formats/vst3/factory.h"
#include "formats/vst3/mellix_vst3.h"
#include "support/hosts.h"

#include "dsp/guard_noise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace mellix::test::vst3 {
namespace {

class Concurrency : public ::testing::Test {};

// The linked-in adapter's factory, as the binary's GetPluginFactory hands it out.
struct Instance {
    // Using the adapter linked into the test, not the loaded binary, lets the test below reach the
    // noise counters this object uses.
    Instance() {
        void* obj = nullptr;
        mellix::vst3::pluginFactory().createInstance(mellix::vst3::kClassId.data(),
                                                     kIComponentIid.data(), &obj);
        component = static_cast<IComponent*>(obj);
        // Each successful query adds a reference, so the object ends up with three, and the
        // destructor gives back one for each pointer.
        component->queryInterface(kIAudioProcessorIid.data(), &obj);
        processor = static_cast<IAudioProcessor*>(obj);
        component->queryInterface(kIEditControllerIid.data(), &obj);
        controller = static_cast<IEditController*>(obj);
        // The block limit of 512 matches what run() sends, and the setup has to come before
        // activation.
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        processor->setupProcessing(&setup);
        component->setActive(1);
        processor->setProcessing(1);
    }
    ~Instance() {
        processor->release();
        controller->release();
        // The component's own reference is still held here, so the object outlives terminate().
        component->terminate();
        component->release();
    }
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

// Input and queue points depend only on the block number and the frame, so two calls with the same
// count feed identical material.
std::vector<float> run(Instance& fx, int blocks) {
    std::vector<float> out;
    std::vector<float> l(512), r(512);
    for (int b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            const double t = b * 512.0 + static_cast<double>(i);
            l[i] = static_cast<float>(0.6 * std::sin(t * 0.031));
            r[i] = static_cast<float>(0.5 * std::sin(t * 0.047 + 1.0));
        }
        ParamChanges queues;
        // The points move about inside the block: block 3 sets strength to 0.75 at offset 111 and
        // output to 0.5 at offset 33.
        queues.add(kParamStrength, (b * 37) % 512, (b % 5) * 0.25);
        queues.add(kParamOutput, (b * 11) % 512, 0.5 + (b % 3) * 0.25);
        float* channels[2] = {l.data(), r.data()};
        AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 512;
        data.numInputs = data.numOutputs = 1;
        // One bus serves as input and output, so `l` and `r` hold the result after the call and
        // are filled afresh for each block.
        data.inputs = data.outputs = &bus;
        data.inputParameterChanges = &queues;
        EXPECT_EQ(fx.processor->process(&data), kResultOk);
        out.insert(out.end(), l.begin(), l.end());
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

TEST_F(Concurrency, Vst3ControllerTrafficDuringProcessing) {
    std::vector<float> alone;
    {
        Instance fx;
        alone = run(fx, 200);
    }
    // These counters are shared by the whole process and the first run has moved them on. Without
    // the reset, the second run would get different noise and the final comparison would fail.
    dsp::floatPathCounters().left = dsp::kLeftCounterStart;
    dsp::floatPathCounters().right = dsp::kRightCounterStart;
    Instance fx;
    std::atomic<bool> running{true};
    std::atomic<int> rounds{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        std::uint32_t seed = 1;
        while (running) {
            for (ParamID id = 0; id < 3; ++id) {
                seed = seed * 1664525u + 1013904223u;
                // The shift leaves 24 bits, and dividing by 2^24 gives a value from 0 up to but
                // not including 1.
                fx.controller->setParamNormalized(id, (seed >> 8) / 16777216.0);
                String128 text{};
                fx.controller->getParamStringByValue(id, fx.controller->getParamNormalized(id),
                                                     text);
                EXPECT_NE(text[0], 0);
            }
            ++rounds;
        }
    });
    threads.emplace_back([&] {
        while (running) {
            MemoryStream component;
            EXPECT_EQ(fx.component->getState(&component), kResultOk);
            MemoryStream controller;
            EXPECT_EQ(fx.controller->getState(&controller), kResultOk);
            // A second stream lets the controller read the saved bytes from their start. Its
            // setComponentState() also competes with the other thread's setParamNormalized() for
            // the same values.
            MemoryStream mirror(component.data());
            EXPECT_EQ(fx.controller->setComponentState(&mirror), kResultOk);
            ++rounds;
        }
    });
    // Waits until the traffic is really under way, so the run below overlaps with it; both rounds
    // may come from the same thread.
    while (rounds.load() < 2)
        std::this_thread::yield();
    const std::vector<float> observed = run(fx, 200);
    // The loops end only on this flag, so it must be cleared before the joins, and the joins must
    // finish before `fx` goes away.
    running = false;
    for (std::thread& t : threads)
        t.join();
    // The sizes must match first, because memcmp reads the full length of `alone` from both
    // buffers.
    ASSERT_EQ(observed.size(), alone.size());
    EXPECT_EQ(std::memcmp(observed.data(), alone.data(), alone.size() * sizeof(float)), 0);
}

} // namespace
} // namespace mellix::test::vst3
