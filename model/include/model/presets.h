// The factory presets as data: name, slug and the three values, read by every
// plug-in format, the renderer, the web page and the documentation. The slugs
// are stored in hosts' projects (LV2 preset URIs, CLAP load keys): they never
// change, and neither do the names, which VST3 hosts read as file names.
//
// Output rises with strength (1 + 1.6 x strength squared) while the softening
// takes level away, so every preset but Default carries a level-matched
// Output: the value that leaves the median change of integrated loudness over
// five kinds of material (tools/presets: drums, a plucked string, a voice-like
// signal, pink noise, a dense mix, each at -23 LUFS) at 0 dB on the float path
// at 48 kHz, or 1 where even 1 leaves it quieter. mellix-match-presets
// computes them; a test reruns it against this table.
#pragma once

#include "model/parameters.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace mellix {

struct FactoryPreset {
    const char* name;       // what hosts show, at most kMaxPresetNameLength characters
    const char* slug;       // stable machine name: lower case, digits and '-'
    ParameterValues values; // Mellix, Output, Dry/Wet
    bool matchOutput;       // Output is the level-matched value
};

inline constexpr std::size_t kMaxPresetNameLength = 24;

inline constexpr std::array<FactoryPreset, 8> kFactoryPresets{{
    {"Default", "default", {0.0f, 1.0f, 1.0f}, false},
    {"Light", "light", {0.25f, 1.0f, 1.0f}, true},
    {"Medium", "medium", {0.5f, 0.9904f, 1.0f}, true},
    {"Heavy", "heavy", {0.85f, 0.8307f, 1.0f}, true},
    {"Parallel Soften", "parallel-soften", {0.9f, 0.9682f, 0.5f}, true},
    {"Drum Bus Tame", "drum-bus-tame", {0.6f, 0.9835f, 0.8f}, true},
    {"Snare Smooth", "snare-smooth", {0.75f, 0.9523f, 1.0f}, true},
    {"Acoustic Pick Soften", "acoustic-pick-soften", {0.4f, 1.0f, 1.0f}, true},
}};

// The preset whose name or slug is `text`, ignoring ASCII case; null if none.
constexpr const FactoryPreset* findFactoryPreset(std::string_view text) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    auto same = [&](std::string_view a) {
        if (a.size() != text.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (lower(a[i]) != lower(text[i]))
                return false;
        return true;
    };
    for (const FactoryPreset& p : kFactoryPresets)
        if (same(p.name) || same(p.slug))
            return &p;
    return nullptr;
}

} // namespace mellix
