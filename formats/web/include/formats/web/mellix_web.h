// The browser build's C API over the model, as the WebAssembly module
// exports it and JavaScript calls it (web/mellix-core.js). Built natively
// too, for the tests. An instance holds its planar buffers, so a block call
// copies nothing and allocates nothing. Only the float path is offered.
#pragma once

#include <cstdint>

#define MELLIX_WEB_EXPORT extern "C" __attribute__((used, visibility("default")))

struct MellixWebInstance;

// Null when memory is short (the module's memory does not grow).
MELLIX_WEB_EXPORT MellixWebInstance* mellix_create();
MELLIX_WEB_EXPORT void mellix_destroy(MellixWebInstance* instance);

MELLIX_WEB_EXPORT std::int32_t mellix_max_frames();

// 0 and 1: input left and right; 2 and 3: output left and right.
MELLIX_WEB_EXPORT float* mellix_buffer(MellixWebInstance* instance, std::int32_t which);

// One block from the input buffers into the output buffers; frames beyond
// the buffers' size are not processed. The values and the rate are taken as
// the model takes a host's (held to the range, a NaN keeping the value
// before; an unusable rate runs as the fallback). Returns the frames
// processed.
MELLIX_WEB_EXPORT std::int32_t mellix_process(MellixWebInstance* instance, std::int32_t frames,
                                              float sampleRate, float strength, float output,
                                              float dryWet);

// Stages and dither as at creation; the module's noise counters go on.
MELLIX_WEB_EXPORT void mellix_reset(MellixWebInstance* instance);

// Parameter `index`'s display of a value (the model's, eight characters),
// zero-terminated, inside the instance: valid until the next call. Null for
// an index outside the table.
MELLIX_WEB_EXPORT const char* mellix_display(MellixWebInstance* instance, std::int32_t index,
                                             float value);

// Parameter `index`'s musical display of a value ("70 %", "-6.0 dB",
// "50 % wet"; the model's, at most 15 characters), zero-terminated, inside
// the instance: valid until the next call. Null for an index outside the
// table.
MELLIX_WEB_EXPORT const char* mellix_musical_display(MellixWebInstance* instance,
                                                     std::int32_t index, float value);

// The value parameter `index` takes for the text written to
// mellix_text(instance), read by the musical rule (the display's form or a
// plain number in its unit) and held to the range; NaN for a text that is no
// value, or an index outside the table. Nothing is set.
MELLIX_WEB_EXPORT float mellix_musical_value(MellixWebInstance* instance, std::int32_t index);

// The chain's gain change over the last processed block, in dB (0 down to
// -90; Processor::gainChangeDb).
MELLIX_WEB_EXPORT float mellix_gain_change_db(MellixWebInstance* instance);

MELLIX_WEB_EXPORT std::int32_t mellix_parameter_count();

// The parameter's default value; 0 for an index outside the table.
MELLIX_WEB_EXPORT float mellix_parameter_default(std::int32_t index);

// The current value of a parameter (what the last block, preset or state
// set); 0 for an index outside the table.
MELLIX_WEB_EXPORT float mellix_parameter(MellixWebInstance* instance, std::int32_t index);

MELLIX_WEB_EXPORT std::int32_t mellix_preset_count();

// The preset's name and slug, zero-terminated; null for an index outside the
// table.
MELLIX_WEB_EXPORT const char* mellix_preset_name(std::int32_t index);
MELLIX_WEB_EXPORT const char* mellix_preset_slug(std::int32_t index);

// Where JavaScript writes a slug for mellix_load_preset: 64 bytes.
MELLIX_WEB_EXPORT char* mellix_text(MellixWebInstance* instance);

// Sets the three values of the preset whose slug (or name) is in the text
// buffer; returns 0, changing nothing, when there is none.
MELLIX_WEB_EXPORT std::int32_t mellix_load_preset(MellixWebInstance* instance);

// The model's 12-byte state, inside the instance: mellix_save_state writes
// the current values there, mellix_load_state restores them from there as
// the model restores a state. Both return 0 for a null instance, else the
// state's size and 1.
MELLIX_WEB_EXPORT unsigned char* mellix_state(MellixWebInstance* instance);
MELLIX_WEB_EXPORT std::int32_t mellix_save_state(MellixWebInstance* instance);
MELLIX_WEB_EXPORT std::int32_t mellix_load_state(MellixWebInstance* instance);
