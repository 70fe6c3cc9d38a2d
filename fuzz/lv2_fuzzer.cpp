// libFuzzer target: the LV2 plug-in's entry points as a careless host uses
// them: any sample rate, ports connected to anything or nothing (aliased,
// offset, unconnected), controls holding any float, runs of any length
// within the buffers, activation at any time. Whenever every connected input
// is finite (and at most 1e30), every output sample a run writes is finite,
// whatever the controls hold.
#include "finding_report.h"
#include "value_classes.h"

#include "formats/lv2/ports.h"

#include <lv2/core/lv2.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

extern "C" const LV2_Descriptor* lv2_descriptor(std::uint32_t index);

namespace mellix::fuzz {
namespace {

constexpr std::size_t kBufferFrames = 4096;
constexpr int kMaxSteps = 64;
constexpr double kInputRange = 1e30;

double pickRate(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.PickValueInArray({44100.0, 48000.0, 96000.0, 8000.0, 192000.0});
    case 1:
        return in.PickValueInArray(
            {0.0, -0.0, -48000.0, 1e-300, 1e300, 3.5e38, std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
    case 2:
        return static_cast<double>(pickSampleRate(in));
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

struct Host {
    const LV2_Descriptor* d = lv2_descriptor(0);
    LV2_Handle handle = nullptr;
    std::array<std::vector<float>, 3> buffers;
    std::array<float, 4> controls{};
    // What each port points at: buffer and offset, a control slot, or null.
    struct Target {
        int buffer = -1; // -1: null; 0..2: a buffer; 3..6: a control slot
        std::size_t offset = 0;
    };
    std::array<Target, lv2::kNumPorts + 2> targets{};

    void connect(std::uint32_t port, const Target& t) {
        void* where = nullptr;
        if (t.buffer >= 0 && t.buffer < 3)
            where = buffers[static_cast<std::size_t>(t.buffer)].data() + t.offset;
        else if (t.buffer >= 3)
            where = &controls[static_cast<std::size_t>(t.buffer - 3)];
        d->connect_port(handle, port, where);
        if (port < targets.size())
            targets[port] = t;
    }

    // Frames every connected audio port has room for from its offset.
    std::size_t room() const {
        std::size_t frames = kBufferFrames;
        for (std::uint32_t p = lv2::kPortInLeft; p <= lv2::kPortOutRight; ++p) {
            const Target& t = targets[p];
            if (t.buffer >= 3)
                frames = 0; // a control slot holds one float: no audio run fits
            else if (t.buffer >= 0)
                frames = std::min(frames, kBufferFrames - t.offset);
        }
        return frames;
    }

    const float* audio(std::uint32_t port) const {
        const Target& t = targets[port];
        return t.buffer >= 0 && t.buffer < 3
                   ? buffers[static_cast<std::size_t>(t.buffer)].data() + t.offset
                   : nullptr;
    }

    void run(std::uint32_t frames) {
        bool finiteIn = true;
        for (std::uint32_t p : {lv2::kPortInLeft, lv2::kPortInRight})
            if (const float* x = audio(p))
                for (std::uint32_t i = 0; i < frames; ++i)
                    finiteIn = finiteIn && std::fabs(static_cast<double>(x[i])) <= kInputRange;
        // An output that overlaps an input a few frames on feeds the
        // output back in as input within the run, gaining each time: the
        // host's doing, so only the plug-in's own behaviour is checked.
        bool feedsBack = false;
        for (std::uint32_t i : {lv2::kPortInLeft, lv2::kPortInRight})
            for (std::uint32_t o : {lv2::kPortOutLeft, lv2::kPortOutRight}) {
                const Target &a = targets[i], &b = targets[o];
                feedsBack = feedsBack ||
                            (a.buffer >= 0 && a.buffer < 3 && a.buffer == b.buffer &&
                             a.offset != b.offset &&
                             std::max(a.offset, b.offset) < std::min(a.offset, b.offset) + frames);
            }
        d->run(handle, frames);
        const float* left = audio(lv2::kPortOutLeft);
        const float* right = audio(lv2::kPortOutRight);
        if (!finiteIn || feedsBack || left == nullptr || right == nullptr)
            return;
        for (std::uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                finding("finite input gave a non-finite output sample");
    }
};

} // namespace
} // namespace mellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mellix::fuzz;
    FuzzedDataProvider in(data, size);
    Host host;
    if (host.d == nullptr || lv2_descriptor(1) != nullptr)
        finding("the descriptor list is not exactly one plug-in");
    const double rate = pickRate(in);
    const bool usable = std::isfinite(rate) && rate > 0.0 &&
                        rate <= static_cast<double>(std::numeric_limits<float>::max()) &&
                        static_cast<float>(rate) > 0.0f;
    host.handle = host.d->instantiate(host.d, rate, "/nowhere/", nullptr);
    if ((host.handle != nullptr) != usable)
        finding(usable ? "a usable rate got no instance" : "an impossible rate got an instance");
    if (host.handle == nullptr)
        return 0;
    const std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
    std::uint32_t state = seed | 1u;
    for (auto& buffer : host.buffers) {
        buffer.resize(kBufferFrames);
        for (float& x : buffer) {
            state = state * 1664525u + 1013904223u;
            x = static_cast<float>(static_cast<double>(state >> 8) / 8388608.0 - 1.0);
        }
    }
    if (in.ConsumeBool())
        host.d->activate(host.handle);
    for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0:
        case 1: {
            const auto port =
                in.ConsumeIntegralInRange<std::uint32_t>(0, mellix::lv2::kNumPorts + 1);
            Host::Target t;
            t.buffer = in.ConsumeIntegralInRange<int>(-1, 6);
            // An audio port may point just past a buffer (room for no frame);
            // a control port must point at a float.
            const bool audioPort =
                port >= mellix::lv2::kPortInLeft && port <= mellix::lv2::kPortOutRight;
            t.offset = t.buffer >= 0 && t.buffer < 3
                           ? in.ConsumeIntegralInRange<std::size_t>(
                                 0, audioPort ? kBufferFrames : kBufferFrames - 1)
                           : 0;
            // Audio ports get audio buffers, controls get control slots, or
            // nothing; a host handing a control port an audio buffer is legal.
            if (audioPort && t.buffer >= 3)
                t.buffer = -1;
            host.connect(port, t);
            break;
        }
        case 2:
            host.controls[in.ConsumeIntegralInRange<std::size_t>(0, 3)] = pickFloat(in);
            break;
        case 3:
        case 4: {
            const std::size_t room = host.room();
            host.run(static_cast<std::uint32_t>(in.ConsumeIntegralInRange<std::size_t>(0, room)));
            break;
        }
        case 5:
            host.d->deactivate(host.handle);
            host.d->activate(host.handle);
            break;
        default: {
            // Fill a stretch of a buffer with any floats: what comes in.
            auto& buffer = host.buffers[in.ConsumeIntegralInRange<std::size_t>(0, 2)];
            const auto at = in.ConsumeIntegralInRange<std::size_t>(0, kBufferFrames - 1);
            const auto count = in.ConsumeIntegralInRange<std::size_t>(1, 16);
            for (std::size_t i = at; i < std::min(kBufferFrames, at + count); ++i)
                buffer[i] = pickFloat(in);
            break;
        }
        }
    }
    host.d->deactivate(host.handle);
    host.d->cleanup(host.handle);
    return 0;
}
