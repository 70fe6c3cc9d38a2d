/*
 * Puts built-in presets on a hosted plug-in, suggests near names for a mistyped one, and prints a
 * table of the presets with measured level changes. Applying and listing both map the model's
 * parameters to the plug-in's own indices first and write values through that map, so a plug-in
 * that lacks one is refused before a value is set. The name check needs no plug-in and can run
 * before one is opened. Listing plays the demo through the plug-in and leaves it with the last
 * preset's values.
 */
#include "app/factory_presets.h"

#include "app/command_line.h"

#include "app/demo_level.h"
#include "app/demo_signal.h"
#include "model/parameters.h"
#include "model/presets.h"
#include "render/render_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace mellix::render {

namespace {

// The plug-in's index of each model parameter, by symbol, else by name.
std::array<int, kNumParameters> parameterIndices(const HostedPlugin& plugin) {
    std::array<int, kNumParameters> indices{};
    for (std::size_t p = 0; p < kNumParameters; ++p) {
        // -1 means not found yet; it also keeps the inner loop going, so the first match wins.
        indices[p] = -1;
        for (int i = 0; i < plugin.numParameters() && indices[p] < 0; ++i)
            if (plugin.parameterSymbol(i) == kParameters[p].symbol ||
                plugin.parameterName(i) == kParameters[p].name)
                indices[p] = i;
        if (indices[p] < 0)
            throw RenderError("the factory presets are Mellix's: " + plugin.name() +
                              " has no parameter " + kParameters[p].name);
    }
    return indices;
}

void setValues(HostedPlugin& plugin, const std::array<int, kNumParameters>& indices,
               const ParameterValues& values) {
    // Needs a complete map from parameterIndices, which throws rather than leave a -1 in it.
    for (std::size_t p = 0; p < kNumParameters; ++p)
        plugin.setParameter(indices[p], values[p]);
}

} // namespace

bool applyFactoryPreset(HostedPlugin& plugin, const std::string& text) {
    // With an error code, exists() returns false on a failed lookup instead of throwing, so the
    // preset is then used.
    std::error_code error;
    const FactoryPreset* preset = findFactoryPreset(text);
    // A file of that name is the user's own: it wins.
    if (preset == nullptr || std::filesystem::exists(text, error))
        return false;
    setValues(plugin, parameterIndices(plugin), preset->values);
    return true;
}

std::vector<std::string> nearestFactoryPresets(const std::string& text) {
    std::string given = text;
    for (char& c : given)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // Near: a typo or two, never a different word (as for options).
    const std::size_t limit = std::max<std::size_t>(1, std::min<std::size_t>(3, given.size() / 3));
    // The limit grows with the text: 4 letters allow 1 edit, 6 allow 2, and 9 or more allow 3.
    std::vector<std::pair<std::size_t, std::string>> near;
    for (const FactoryPreset& p : kFactoryPresets) {
        std::string name = p.name;
        for (char& c : name)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const std::string slug = p.slug;
        std::size_t d = std::min(editDistance(given, slug), editDistance(given, name));
        // A beginning of three or more letters counts as near however long the rest is. Capping at
        // the limit lets it pass the test below, yet ranks it behind closer matches.
        if (given.size() >= 3 && (slug.starts_with(given) || name.starts_with(given)))
            d = std::min(d, limit);
        if (d <= limit)
            near.emplace_back(d, slug);
    }
    // The stable sort keeps equally near presets in table order.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> slugs;
    for (const auto& n : near)
        slugs.push_back(n.second);
    return slugs;
}

void refuseUnknownPresetName(const std::string& text) {
    std::error_code error;
    // Text with a slash or an extension reads as a path, so it is not judged as a preset name
    // here.
    if (text.empty() || findFactoryPreset(text) != nullptr ||
        std::filesystem::exists(text, error) || text.find('/') != std::string::npos ||
        !std::filesystem::path(text).extension().empty())
        return;
    const std::vector<std::string> near = nearestFactoryPresets(text);
    std::string hint;
    // Three names become "a, b or c", two become "a or b".
    for (std::size_t i = 0; i < near.size(); ++i)
        hint += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + near[i];
    throw UsageError(
        "--preset " + text + ": no such file, and no factory preset has that name or slug" +
        (hint.empty() ? "" : " (did you mean " + hint + "?)") + "; see --list-presets");
}

// The demo's level change with `values`, from a fresh start; -0.00 shows as 0.
static double demoLevel(HostedPlugin& plugin, const std::array<int, kNumParameters>& indices,
                        const ParameterValues& values) {
    // The values are in place before start(), so the measured run has them from its first block.
    setValues(plugin, indices, values);
    plugin.start(kDemoSampleRate, kDemoLevelBlock, false);
    const double level = demoLevelChangeDb(
        [&](const float* inL, const float* inR, float* outL, float* outR, int frames) {
            float* in[] = {const_cast<float*>(inL), const_cast<float*>(inR)};
            float* out[] = {outL, outR};
            plugin.process(in, out, frames);
        });
    plugin.stop();
    // 0.005 is half the last digit the table prints, so a smaller change would round to zero
    // anyway.
    return std::abs(level) < 0.005 ? 0.0 : level;
}

std::string factoryPresetListing(HostedPlugin& plugin) {
    const std::array<int, kNumParameters> indices = parameterIndices(plugin);
    std::string text;
    char line[200];
    std::snprintf(line, sizeof line, "%-22s %-22s %6s %6s %7s  %-9s %s\n", "preset", "slug",
                  "Mellix", "Output", "Dry/Wet", "level", "at Output 1");
    text += line;
    for (const FactoryPreset& p : kFactoryPresets) {
        // A copy with only Output changed, so the two levels differ by the preset's Output alone.
        ParameterValues unmatched = p.values;
        unmatched[kParamOutput] = 1.0f;
        const double louder = demoLevel(plugin, indices, unmatched);
        const double level = demoLevel(plugin, indices, p.values);
        std::snprintf(line, sizeof line, "%-22s %-22s %6.2f %6.4f %7.2f  %+.2f dB  %+.2f dB\n",
                      p.name, p.slug, double(p.values[kParamStrength]),
                      double(p.values[kParamOutput]), double(p.values[kParamDryWet]), level,
                      louder);
        text += line;
    }
    text += "level: the demo material's RMS change with the preset; at Output 1: the same with "
            "Output at 1. The Outputs are matched on the loudness of a wider set of material "
            "(docs/presets.md)\n";
    return text;
}

} // namespace mellix::render
