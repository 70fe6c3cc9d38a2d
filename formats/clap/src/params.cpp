// The model's three parameters: ids, range and default from its table, the
// VST 2.4 display as the value text, and events applied without audio.
#include "formats/clap/extensions.h"

#include "formats/clap/param_events.h"
#include "formats/clap/plugin.h"
#include "formats/common/host_text.h"
#include "formats/common/ieee_guard.h"
#include "model/display.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace mellix::clap {

namespace {

const ParameterInfo& row(std::int32_t index) {
    return kParameters[static_cast<std::size_t>(index)];
}

// The float a double stands for in the store, without the undefined
// conversion of values beyond the float range.
float asStored(double value) {
    if (value > static_cast<double>(FLT_MAX))
        return INFINITY;
    if (value < -static_cast<double>(FLT_MAX))
        return -INFINITY;
    return static_cast<float>(value);
}

std::uint32_t CLAP_ABI count(const clap_plugin*) {
    return kNumParameters;
}

bool CLAP_ABI info(const clap_plugin*, std::uint32_t index, clap_param_info* out) {
    if (out == nullptr || index >= static_cast<std::uint32_t>(kNumParameters))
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

bool CLAP_ABI value(const clap_plugin* record, clap_id id, double* out) {
    Plugin* self = Plugin::from(record);
    const std::optional<std::int32_t> index = parameterIndex(id);
    if (self == nullptr || out == nullptr || !index)
        return false;
    *out = self->processor().parameter(*index);
    return true;
}

// The text the VST 2.4 display shows for the value, cut to the capacity.
bool CLAP_ABI valueToText(const clap_plugin*, clap_id id, double value, char* out,
                          std::uint32_t capacity) {
    if (out == nullptr || capacity == 0 || !parameterIndex(id))
        return false;
    const formats::ScopedIeeeArithmetic ieee;
    const auto text = float2string(asStored(value));
    const std::size_t length = std::min<std::size_t>(std::strlen(text.data()), capacity - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return true;
}

// A number as the display prints it, held to the parameter's range;
// anything else is refused.
bool CLAP_ABI textToValue(const clap_plugin*, clap_id id, const char* text, double* out) {
    const std::optional<std::int32_t> index = parameterIndex(id);
    if (text == nullptr || out == nullptr || !index)
        return false;
    const formats::ScopedIeeeArithmetic ieee;
    const std::optional<float> parsed = string2float(text);
    if (!parsed)
        return false;
    const ParameterInfo& p = row(*index);
    *out = std::clamp(static_cast<double>(*parsed), static_cast<double>(p.minimum),
                      static_cast<double>(p.maximum));
    return true;
}

// Active or not; the events' times mean nothing here. Mellix never changes
// a value itself, so it pushes nothing.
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
