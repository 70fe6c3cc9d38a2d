// The model's three parameters: ids, range and default from its table, the
// model's musical display as the value text, and events applied without
// audio. CLAP has no read-only parameter, so the gain-change meter is not
// offered here.
#include "formats/clap/extensions.h"

#include "formats/clap/param_events.h"
#include "formats/clap/plugin.h"
#include "formats/common/host_text.h"
#include "formats/common/ieee_guard.h"
#include "model/display.h"

#include <algorithm>
#include <cstring>

namespace mellix::clap {

namespace {

const ParameterInfo& row(std::int32_t index) {
    return kParameters[static_cast<std::size_t>(index)];
}

// Main thread: the table's three rows.
std::uint32_t CLAP_ABI count(const clap_plugin* record) {
    return Plugin::from(record) != nullptr ? kNumParameters : 0;
}

// Main thread: the row at a table index.
bool CLAP_ABI info(const clap_plugin* record, std::uint32_t index, clap_param_info* out) {
    if (Plugin::from(record) == nullptr || out == nullptr ||
        index >= static_cast<std::uint32_t>(kNumParameters))
        return false;
    const ParameterInfo& p = row(static_cast<std::int32_t>(index));
    out->id = p.id;
    out->flags = CLAP_PARAM_IS_AUTOMATABLE;
    // Handed out, never read back: events are looked up by id.
    out->cookie = nullptr;
    formats::copyHostText(out->name, p.name, CLAP_NAME_SIZE - 1);
    formats::copyHostText(out->module, "", CLAP_PATH_SIZE - 1);
    out->min_value = p.minimum;
    out->max_value = p.maximum;
    out->default_value = p.defaultValue;
    return true;
}

// Main thread, beside processing: what the last event, flush or load set.
bool CLAP_ABI value(const clap_plugin* record, clap_id id, double* out) {
    Plugin* self = Plugin::from(record);
    const std::optional<std::int32_t> index = parameterIndex(id);
    if (self == nullptr || out == nullptr || !index)
        return false;
    *out = self->processor().parameter(*index);
    return true;
}

// Main thread, beside processing: the model's musical display of any value
// (held to the range), cut to the capacity; a NaN has none.
bool CLAP_ABI valueToText(const clap_plugin* record, clap_id id, double value, char* out,
                          std::uint32_t capacity) {
    const std::optional<std::int32_t> index = parameterIndex(id);
    if (Plugin::from(record) == nullptr || out == nullptr || capacity == 0 || !index)
        return false;
    const formats::ScopedIeeeArithmetic ieee;
    const MusicalText text = musicalDisplay(*index, value);
    if (text[0] == '\0')
        return false;
    const std::size_t length = std::min<std::size_t>(std::strlen(text.data()), capacity - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return true;
}

// Main thread, beside processing: what the model reads in the text by the
// musical rule (the display's form or a plain number in its unit), held to
// the parameter's range; anything else is refused.
bool CLAP_ABI textToValue(const clap_plugin* record, clap_id id, const char* text, double* out) {
    const std::optional<std::int32_t> index = parameterIndex(id);
    if (Plugin::from(record) == nullptr || text == nullptr || out == nullptr || !index)
        return false;
    const formats::ScopedIeeeArithmetic ieee;
    const std::optional<float> value = musicalFromText(*index, text);
    if (!value)
        return false;
    *out = *value;
    return true;
}

// The main thread while inactive, the audio thread while active, never
// beside processing; the events' times mean nothing here. Mellix never
// changes a value itself, so it pushes nothing.
void CLAP_ABI flush(const clap_plugin* record, const clap_input_events* in,
                    const clap_output_events*) {
    if (Plugin* self = Plugin::from(record)) {
        const formats::ScopedIeeeArithmetic ieee;
        applyAll(self->processor(), in);
    }
}

} // namespace

const clap_plugin_params kParams{count, info, value, valueToText, textToValue, flush};

} // namespace mellix::clap
