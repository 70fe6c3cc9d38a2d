// Mellix as an LV2 plug-in: one descriptor whose instances each hold a model
// processor and run every block through its float path.
#include "formats/common/export.h"
#include "formats/common/ieee_guard.h"
#include "formats/lv2/ports.h"
#include "model/identity.h"
#include "model/processor.h"
#include "model/value_policy.h"

#include <lv2/core/lv2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <new>

namespace mellix::lv2 {
namespace {

// Read in place of an input port the host left unconnected. Longer runs are
// split into calls of this length: the stages carry over and the counters are
// claimed in order, so the output is that of one call.
inline constexpr std::int32_t kSilenceFrames = 1024;
constexpr std::array<float, kSilenceFrames> kSilence{};

struct Instance {
    float sampleRate = 0.0f;
    Processor processor;
    std::array<const float*, kNumPorts> ports{};
    // What each control last gave the model: a NaN from the host keeps it.
    ParameterValues controls = defaultParameterValues();
};

// The control as the model takes a host's value (held to the declared range,
// a NaN keeping the previous value); an unconnected port runs at its default.
float controlValue(Instance& self, PortIndex port) {
    const float* given = self.ports[port];
    float& value = self.controls[port];
    if (given == nullptr)
        value = kParameters[port].defaultValue;
    else if (const std::optional<float> held = heldToRange(static_cast<std::int32_t>(port), *given))
        value = *held;
    return value;
}

float* outputPort(const Instance& self, PortIndex port) {
    return const_cast<float*>(self.ports[port]);
}

// A rate that cannot be honoured gets no instance, rather than one that
// quietly runs at some other rate. The processor allocates its state too:
// any failed allocation gives the host null, never an exception through the
// C entry.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const*) {
    const std::optional<float> rate = usableSampleRate(sampleRate);
    if (!rate)
        return nullptr;
    try {
        auto* self = new Instance;
        self->sampleRate = *rate;
        return self;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) {
    if (port < kNumPorts)
        static_cast<Instance*>(handle)->ports[port] = static_cast<const float*>(data);
}

// LV2 asks an activated instance to forget its history: stages and dither
// start over. The noise counters are process-wide and go on.
void activate(LV2_Handle handle) {
    static_cast<Instance*>(handle)->processor.reset();
}

// One run is one block: the controls are read once, held to their range.
// Without an output there is nowhere to write, so nothing runs; an input not
// connected reads as silence. The meter, when connected, gets the block's
// gain change.
void run(LV2_Handle handle, std::uint32_t sampleCount) {
    Instance& self = *static_cast<Instance*>(handle);
    float* outLeft = outputPort(self, kPortOutLeft);
    float* outRight = outputPort(self, kPortOutRight);
    if (sampleCount == 0 || outLeft == nullptr || outRight == nullptr)
        return;
    const formats::ScopedIeeeArithmetic ieee; // whatever the host left in the FPU
    for (PortIndex port : {kPortStrength, kPortOutput, kPortDryWet})
        self.processor.setParameter(static_cast<std::int32_t>(port), controlValue(self, port));
    const float* inLeft = self.ports[kPortInLeft];
    const float* inRight = self.ports[kPortInRight];
    const std::uint32_t maxChunk =
        (inLeft != nullptr && inRight != nullptr)
            ? static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
            : static_cast<std::uint32_t>(kSilenceFrames);
    for (std::uint32_t done = 0; done < sampleCount;) {
        const std::uint32_t frames = std::min(sampleCount - done, maxChunk);
        const float* left = inLeft != nullptr ? inLeft + done : kSilence.data();
        const float* right = inRight != nullptr ? inRight + done : kSilence.data();
        self.processor.process(left, right, outLeft + done, outRight + done,
                               static_cast<std::int32_t>(frames), self.sampleRate);
        done += frames;
    }
    if (float* meter = outputPort(self, kPortGainChange))
        *meter = self.processor.gainChangeDb();
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    delete static_cast<Instance*>(handle);
}

const void* extensionData(const char*) {
    return nullptr;
}

constexpr LV2_Descriptor kDescriptor{kLv2Uri, instantiate, connectPort, activate,
                                     run,     deactivate,  cleanup,     extensionData};

} // namespace
} // namespace mellix::lv2

MELLIX_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &mellix::lv2::kDescriptor : nullptr;
}
