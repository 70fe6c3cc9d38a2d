/*
 * Decides which numbers are accepted as parameter values and sample rates. A refused number comes
 * back as an empty optional, which restoreState replaces with the current value and
 * processingSampleRate with the fallback rate.
 */
#include "model/value_policy.h"

#include "model/state_codec.h"

#include <algorithm>
#include <cfloat>

namespace mellix {

// The index is not checked before it selects a table row, so the caller must pass a valid one.
std::optional<double> heldToRangeDouble(std::int32_t index, double value) {
    if (value != value)
        return std::nullopt;
    const ParameterInfo& info = kParameters[static_cast<std::size_t>(index)];
    return std::clamp(value, static_cast<double>(info.minimum), static_cast<double>(info.maximum));
}

std::optional<float> heldToRange(std::int32_t index, double value) {
    if (const std::optional<double> held = heldToRangeDouble(index, value))
        return static_cast<float>(*held); // within the range's floats: exact or nearest
    return std::nullopt;
}

std::optional<ParameterValues> restoreState(const void* data, std::size_t byteSize,
                                            const ParameterValues& current) {
    std::optional<ParameterValues> values = storedValues(data, byteSize);
    if (!values)
        return std::nullopt;
    // A stored NaN falls back alone; the other values are still restored.
    for (std::size_t i = 0; i < values->size(); ++i)
        (*values)[i] = heldToRange(static_cast<std::int32_t>(i), (*values)[i]).value_or(current[i]);
    return values;
}

std::optional<float> usableSampleRate(double rate) {
    // Written as a negated test so that NaN is refused along with zero and negative rates.
    if (!(rate > 0.0) || rate > static_cast<double>(FLT_MAX))
        return std::nullopt;
    const auto asFloat = static_cast<float>(rate);
    // A tiny positive double such as 1e-60 rounds to 0.0f, which is no rate.
    if (!(asFloat > 0.0f))
        return std::nullopt;
    return asFloat;
}

float processingSampleRate(double rate) {
    return usableSampleRate(rate).value_or(kFallbackSampleRate);
}

} // namespace mellix
