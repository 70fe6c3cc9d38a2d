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
// (model/display.h) apply it for every format. The VST 2.4 build shows the
// stored normalised number in eight characters (float2string); the formats
// that shape their own texts show the musical rule of the second column
// (musicalDisplay and musicalFromText).
enum class DisplayRule { normalisedNumber };

// The musical texts: `percent` "70 %", `decibels` a linear gain in dB with
// one decimal ("-6.0 dB", "-inf dB" at 0), `percentWet` "50 % wet".
enum class MusicalRule { percent, decibels, percentWet };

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
    MusicalRule musical;
};

inline constexpr std::array<ParameterInfo, kNumParameters> kParameters{{
    {0, "mellix", "Mellix", "", "Strength of the softening; output level rises with it", 0.0f, 1.0f,
     0.0f, DisplayRule::normalisedNumber, MusicalRule::percent},
    {1, "output", "Output", "", "Output level, multiplied by 1 + 1.6 x strength squared", 0.0f,
     1.0f, 1.0f, DisplayRule::normalisedNumber, MusicalRule::decibels},
    {2, "drywet", "Dry/Wet", "", "Mix of processed (1) and unprocessed (0) signal", 0.0f, 1.0f,
     1.0f, DisplayRule::normalisedNumber, MusicalRule::percentWet},
}};

// The meter beside the parameters: the chain's gain change over the last
// block in dB (Processor::gainChangeDb), for formats that show a value the
// plug-in writes (an LV2 output port, a read-only VST3 parameter). Its id
// and symbol are stored by hosts: they never change.
struct MeterInfo {
    std::uint32_t id; // after the parameters' ids
    const char* symbol;
    const char* name;
    const char* comment;
    float minimumDb; // the floor the reading is held to
    float maximumDb;
};

inline constexpr MeterInfo kGainChangeMeter{
    3,
    "gain_change",
    "Gain change",
    "Gain change of the five stages over the last block, the larger reduction of the two channels",
    -90.0f,
    0.0f};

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
