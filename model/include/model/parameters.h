// The three parameters as data: one row each, read by every plug-in format,
// the renderer and the generated documentation. The indices, ids and symbols
// are stored in hosts' projects and automation lanes: they never change.
#pragma once

#include <array>
#include <cstdint>

namespace mellix {

enum ParameterIndex : std::int32_t {
    kParamStrength = 0,
    kParamOutput = 1,
    kParamDryWet = 2,
    kNumParameters = 3,
};

inline constexpr std::int32_t kNumPrograms = 0;

// How a value is shown to the user; parameterDisplay and parameterFromText
// (model/display.h) apply it for every format. Every parameter today shows
// its stored normalised number in eight characters (float2string).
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

// The browser page's names for the parameters, in index order: the keys of
// its JavaScript API and its AudioWorklet parameters. Published in the API:
// they never change.
inline constexpr std::array<const char*, kNumParameters> kWebParameterNames{
    {"strength", "output", "dryWet"}};

static_assert(
    [] {
        for (const char* name : kWebParameterNames)
            if (name == nullptr)
                return false;
        return true;
    }(),
    "a name for every parameter");

constexpr bool isParameterIndex(std::int32_t index) {
    return index >= 0 && index < kNumParameters;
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
