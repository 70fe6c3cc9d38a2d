// Mellix for the browser: a C API over the model for a WebAssembly module.
// JavaScript creates an instance, fills its planar input buffers, processes
// one block with the three parameter values and the context's rate, and
// reads the output buffers. The buffers live inside the instance, so a block
// call copies nothing and allocates nothing. Only the float path is offered.
#include "formats/common/ieee_guard.h"
#include "model/display.h"
#include "model/parameters.h"
#include "model/presets.h"
#include "model/processor.h"

#include <cstdint>
#include <cstring>
#include <new>

#define MELLIX_WEB_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

constexpr std::int32_t kMaxFrames = 4096;

struct WebInstance {
    mellix::Processor processor;
    float buffers[4][kMaxFrames] = {};
    char display[mellix::kDisplayChars + 1] = {};
    char text[64] = {};
};

} // namespace

// Null when memory is short (the module's memory does not grow).
MELLIX_WEB_EXPORT WebInstance* mellix_create() {
    return new (std::nothrow) WebInstance{};
}

MELLIX_WEB_EXPORT void mellix_destroy(WebInstance* instance) {
    delete instance;
}

MELLIX_WEB_EXPORT std::int32_t mellix_max_frames() {
    return kMaxFrames;
}

// 0 and 1: input left and right; 2 and 3: output left and right.
MELLIX_WEB_EXPORT float* mellix_buffer(WebInstance* instance, std::int32_t which) {
    if (instance == nullptr || which < 0 || which > 3)
        return nullptr;
    return instance->buffers[which];
}

// One block from the input buffers into the output buffers; frames beyond
// the buffers' size are not processed. Returns the frames processed.
MELLIX_WEB_EXPORT std::int32_t mellix_process(WebInstance* instance, std::int32_t frames,
                                              float sampleRate, float strength, float output,
                                              float dryWet) {
    if (instance == nullptr || frames <= 0)
        return 0;
    if (frames > kMaxFrames)
        frames = kMaxFrames;
    const mellix::formats::ScopedIeeeArithmetic ieee;
    mellix::Processor& p = instance->processor;
    p.setParameter(mellix::kParamStrength, strength);
    p.setParameter(mellix::kParamOutput, output);
    p.setParameter(mellix::kParamDryWet, dryWet);
    p.process(instance->buffers[0], instance->buffers[1], instance->buffers[2],
              instance->buffers[3], frames, sampleRate);
    return frames;
}

// Stages and dither as at creation; the module's noise counters go on.
MELLIX_WEB_EXPORT void mellix_reset(WebInstance* instance) {
    if (instance != nullptr)
        instance->processor.reset();
}

// The eight-character display of a value, zero-terminated, inside the
// instance: valid until the next call.
MELLIX_WEB_EXPORT const char* mellix_display(WebInstance* instance, float value) {
    if (instance == nullptr)
        return nullptr;
    const auto text = mellix::float2string(value);
    std::memcpy(instance->display, text.data(), text.size());
    return instance->display;
}

MELLIX_WEB_EXPORT std::int32_t mellix_parameter_count() {
    return mellix::kNumParameters;
}

// The parameter's default value; 0 for an index outside the table.
MELLIX_WEB_EXPORT float mellix_parameter_default(std::int32_t index) {
    return mellix::isParameterIndex(index) ? mellix::kParameters[index].defaultValue : 0.0f;
}

// The current value of a parameter (what a preset load set); 0 for an index
// outside the table.
MELLIX_WEB_EXPORT float mellix_parameter(WebInstance* instance, std::int32_t index) {
    return instance == nullptr ? 0.0f : instance->processor.parameter(index);
}

MELLIX_WEB_EXPORT std::int32_t mellix_preset_count() {
    return static_cast<std::int32_t>(mellix::kFactoryPresets.size());
}

// The preset's name and slug, zero-terminated; null for an index outside the
// table.
MELLIX_WEB_EXPORT const char* mellix_preset_name(std::int32_t index) {
    return index >= 0 && index < mellix_preset_count() ? mellix::kFactoryPresets[index].name
                                                       : nullptr;
}

MELLIX_WEB_EXPORT const char* mellix_preset_slug(std::int32_t index) {
    return index >= 0 && index < mellix_preset_count() ? mellix::kFactoryPresets[index].slug
                                                       : nullptr;
}

// Where JavaScript writes a slug for mellix_load_preset: 64 bytes.
MELLIX_WEB_EXPORT char* mellix_text(WebInstance* instance) {
    return instance == nullptr ? nullptr : instance->text;
}

// Sets the three values of the preset whose slug (or name) is in the text
// buffer; returns 0, changing nothing, when there is none.
MELLIX_WEB_EXPORT std::int32_t mellix_load_preset(WebInstance* instance) {
    if (instance == nullptr)
        return 0;
    instance->text[sizeof instance->text - 1] = 0;
    const mellix::FactoryPreset* preset = mellix::findFactoryPreset(instance->text);
    if (preset == nullptr)
        return 0;
    instance->processor.setParameters(preset->values);
    return 1;
}
