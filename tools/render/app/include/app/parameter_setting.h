// --set NAME=VALUE[@TIME]: finding a parameter by the name the plug-in
// reports, its symbol (both ignoring case) or its index, reading its normalised value, and
// when it applies: from the start, or from a frame (123f, or a bare 123) or
// a time in seconds (1.5s) of the render on.
#pragma once

#include "media/plugin.h"

#include <cstdint>
#include <string>

namespace mellix::render {

struct SettingTime {
    enum class Unit { Start, Frames, Seconds };
    Unit unit = Unit::Start;
    std::int64_t frames = 0; // Frames; INT64_MAX for a count beyond any file
    double seconds = 0.0;    // Seconds
};

struct ParameterSetting {
    int index = 0;
    float value = 0.0f;
    SettingTime at;
    std::string text; // as given, for messages
    bool timed() const { return at.unit != SettingTime::Unit::Start; }
};

// Resolves one setting against the plug-in; throws UsageError.
ParameterSetting resolveSetting(const HostedPlugin& plugin, const std::string& text);

// Whether the text of a --set carries a time (without checking the rest).
bool hasTime(const std::string& text);

// The frame a timed setting applies from, at `sampleRate`; refuses one at or
// past `totalFrames` (the input and the tail) when that is known (>= 0).
std::int64_t settingFrame(const ParameterSetting& setting, double sampleRate,
                          std::int64_t totalFrames);

} // namespace mellix::render
