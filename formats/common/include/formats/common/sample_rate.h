// The host's sample rate as the processing path receives it: a float, as a
// VST 2.4 host delivers it, so that every format gives the same bytes.
#pragma once

#include <cfloat>
#include <optional>

namespace mellix::formats {

// None for a rate to refuse: zero, negative, not finite, or one a float
// holds only as zero or infinity.
inline std::optional<float> usableSampleRate(double rate) {
    if (!(rate > 0.0) || rate > static_cast<double>(FLT_MAX))
        return std::nullopt;
    const auto asFloat = static_cast<float>(rate);
    if (!(asFloat > 0.0f))
        return std::nullopt;
    return asFloat;
}

} // namespace mellix::formats
