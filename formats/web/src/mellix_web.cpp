// Mellix for the browser: JavaScript creates an instance, fills its planar
// input buffers, processes one block with the three parameter values and the
// context's rate, and reads the output buffers.
#include "formats/web/mellix_web.h"

#include "formats/common/ieee_guard.h"
#include "model/display.h"
#include "model/parameters.h"
#include "model/presets.h"
#include "model/processor.h"
#include "model/state_codec.h"
#include "model/value_policy.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Carries samples, parameter values, texts and state bytes between JavaScript and one
// mellix::Processor per instance. The caller writes into memory that the instance owns, through
// the pointers from mellix_buffer, mellix_text and mellix_state, and then makes the call that
// works on it. The processor alone holds the current values, and mellix_process sets them again
// with every block. So after a preset or state load the caller has to read the values back with
// mellix_parameter and pass those, or the next block undoes the load.
constexpr std::int32_t kMaxFrames = 4096;

} // namespace

struct MellixWebInstance {
    mellix::Processor processor;
    float buffers[4][kMaxFrames] = {};
    // Both display calls write here, so a caller that wants to keep one text must copy it before
    // asking for the other.
    char display[mellix::kMusicalChars + 1] = {};
    char text[64] = {};
    mellix::StateChunk state{};
};

MellixWebInstance* mellix_create() {
    // The nothrow form turns a failed allocation into the null the header promises. The sample
    // buffers alone take 4 * 4096 floats, 64 KiB, and the braces start them at silence.
    return new (std::nothrow) MellixWebInstance{};
}

void mellix_destroy(MellixWebInstance* instance) {
    delete instance;
}

std::int32_t mellix_max_frames() {
    return kMaxFrames;
}

float* mellix_buffer(MellixWebInstance* instance, std::int32_t which) {
    if (instance == nullptr || which < 0 || which > 3)
        return nullptr;
    return instance->buffers[which];
}

std::int32_t mellix_process(MellixWebInstance* instance, std::int32_t frames, float sampleRate,
                            float strength, float output, float dryWet) {
    if (instance == nullptr || frames <= 0)
        return 0;
    // A request for 5000 frames processes 4096 and returns 4096; the caller has to move the
    // remaining 904 to the front of the buffers and call again.
    if (frames > kMaxFrames)
        frames = kMaxFrames;
    // Declared before the loop because it has to cover the range step, with its NaN test, as well
    // as the processing; it lasts until the return.
    const mellix::formats::ScopedIeeeArithmetic ieee;
    mellix::Processor& p = instance->processor;
    // The order is the parameter index: strength is 0, output 1, dryWet 2.
    const float values[] = {strength, output, dryWet};
    // An empty result skips the set, so a NaN strength leaves parameter 0 as it was while the
    // other two still change.
    for (std::int32_t i = 0; i < mellix::kNumParameters; ++i)
        if (const auto held = mellix::heldToRange(i, values[i]))
            p.setParameter(i, *held);
    p.process(instance->buffers[0], instance->buffers[1], instance->buffers[2],
              instance->buffers[3], frames, mellix::processingSampleRate(sampleRate));
    return frames;
}

void mellix_reset(MellixWebInstance* instance) {
    if (instance != nullptr)
        instance->processor.reset();
}

const char* mellix_display(MellixWebInstance* instance, std::int32_t index, float value) {
    if (instance == nullptr || !mellix::isParameterIndex(index))
        return nullptr;
    const mellix::formats::ScopedIeeeArithmetic ieee;
    const auto text = mellix::parameterDisplay(index, value);
    std::memcpy(instance->display, text.data(), text.size());
    return instance->display;
}

const char* mellix_musical_display(MellixWebInstance* instance, std::int32_t index, float value) {
    if (instance == nullptr || !mellix::isParameterIndex(index))
        return nullptr;
    const mellix::formats::ScopedIeeeArithmetic ieee;
    const mellix::MusicalText text = mellix::musicalDisplay(index, value);
    std::memcpy(instance->display, text.data(), text.size());
    return instance->display;
}

float mellix_musical_value(MellixWebInstance* instance, std::int32_t index) {
    if (instance == nullptr)
        return NAN;
    const mellix::formats::ScopedIeeeArithmetic ieee;
    // JavaScript may fill all 64 bytes without a terminator. Forcing the last one to zero ends the
    // text inside the buffer, which leaves 63 usable characters.
    instance->text[sizeof instance->text - 1] = 0;
    return mellix::musicalFromText(index, instance->text).value_or(NAN);
}

float mellix_gain_change_db(MellixWebInstance* instance) {
    return instance == nullptr ? 0.0f : instance->processor.gainChangeDb();
}

std::int32_t mellix_parameter_count() {
    return mellix::kNumParameters;
}

float mellix_parameter_default(std::int32_t index) {
    return mellix::isParameterIndex(index) ? mellix::kParameters[index].defaultValue : 0.0f;
}

float mellix_parameter(MellixWebInstance* instance, std::int32_t index) {
    return instance == nullptr ? 0.0f : instance->processor.parameter(index);
}

std::int32_t mellix_preset_count() {
    // Signed, so that the bounds tests on a preset index compare two signed numbers and a negative
    // index stays negative.
    return static_cast<std::int32_t>(mellix::kFactoryPresets.size());
}

const char* mellix_preset_name(std::int32_t index) {
    return index >= 0 && index < mellix_preset_count() ? mellix::kFactoryPresets[index].name
                                                       : nullptr;
}

const char* mellix_preset_slug(std::int32_t index) {
    return index >= 0 && index < mellix_preset_count() ? mellix::kFactoryPresets[index].slug
                                                       : nullptr;
}

char* mellix_text(MellixWebInstance* instance) {
    return instance == nullptr ? nullptr : instance->text;
}

std::int32_t mellix_load_preset(MellixWebInstance* instance) {
    if (instance == nullptr)
        return 0;
    // The same forced end as in mellix_musical_value, needed before the search reads the text.
    instance->text[sizeof instance->text - 1] = 0;
    const mellix::FactoryPreset* preset = mellix::findFactoryPreset(instance->text);
    if (preset == nullptr)
        return 0;
    instance->processor.setParameters(preset->values);
    return 1;
}

unsigned char* mellix_state(MellixWebInstance* instance) {
    return instance == nullptr ? nullptr : instance->state.data();
}

std::int32_t mellix_save_state(MellixWebInstance* instance) {
    if (instance == nullptr)
        return 0;
    // Assigned in place, so a pointer taken earlier from mellix_state shows the new bytes.
    instance->state = mellix::encodeState(instance->processor.parameters());
    return static_cast<std::int32_t>(instance->state.size());
}

std::int32_t mellix_load_state(MellixWebInstance* instance) {
    if (instance == nullptr)
        return 0;
    const mellix::formats::ScopedIeeeArithmetic ieee;
    mellix::Processor& p = instance->processor;
    p.setParameters(
        *mellix::restoreState(instance->state.data(), instance->state.size(), p.parameters()));
    return 1;
}
