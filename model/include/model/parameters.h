// The three parameters as data: one row each, read by every plug-in format,
// the renderer and the generated documentation. The indices, ids and symbols
// are stored in hosts' projects and automation lanes: they never change.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace mellix {

enum ParameterIndex : std::int32_t {
    kParamStrength = 0,
    kParamOutput = 1,
    kParamDryWet = 2,
    kNumParameters = 3,
};

inline constexpr std::int32_t kNumPrograms = 0;

// How a value is shown to the user. Every parameter today shows its stored
// normalised number in eight characters (float2string).
enum class DisplayRule { normalisedNumber };

struct ParameterInfo {
    std::uint32_t id;    // stable id for formats that address parameters by id
    const char* symbol;  // stable machine name (LV2 port symbol, renderer --set)
    const char* name;    // what hosts show, at most eight characters
    const char* label;   // unit label: empty, the display is the plain number
    const char* comment; // one line for hosts that show a tooltip
    float minimum;
    float maximum;
    float defaultValue;
    DisplayRule display;
};

inline constexpr std::array<ParameterInfo, kNumParameters> kParameters{{
    {0, "mellix", "Mellix", "", "Strength of the softening; output level rises with it", 0.0f, 1.0f,
     0.0f, DisplayRule::normalisedNumber},
    {1, "output", "Output", "", "Output level, multiplied by 1 + 1.6 x strength squared", 0.0f,
     1.0f, 1.0f, DisplayRule::normalisedNumber},
    {2, "drywet", "Dry/Wet", "", "Mix of processed (1) and unprocessed (0) signal", 0.0f, 1.0f,
     1.0f, DisplayRule::normalisedNumber},
}};

constexpr bool isParameterIndex(std::int32_t index) {
    return index >= 0 && index < kNumParameters;
}

// A value a host sends for parameter `index` (valid), as the model may take
// it: held to the range the table declares, so that no value makes the
// output non-finite. A NaN gives none: the parameter keeps what it had.
// (VST 2.4 stores what its host sends as it comes, and does not use this.)
inline std::optional<float> heldToRange(std::int32_t index, double value) {
    if (value != value)
        return std::nullopt;
    const ParameterInfo& info = kParameters[static_cast<std::size_t>(index)];
    return static_cast<float>(
        std::clamp(value, static_cast<double>(info.minimum), static_cast<double>(info.maximum)));
}

// The three values in index order.
using ParameterValues = std::array<float, kNumParameters>;

constexpr ParameterValues defaultParameterValues() {
    ParameterValues values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = kParameters[i].defaultValue;
    return values;
}

} // namespace mellix
