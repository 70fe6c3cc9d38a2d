/*
 * Builds the text that describes an open plug-in: its identity lines, its parameters with their
 * current values, and the extra sections its format supplies. The text is gathered in one string
 * and returned, so printing is left to the caller. Only a plug-in recognised as Mellix also gets
 * the model's musical texts, because those are looked up by parameter index.
 */
#include "app/plugin_info.h"

#include "media/plugin_presets.h"
#include "model/display.h"
#include "model/identity.h"
#include "model/parameters.h"

#include <cstdio>

namespace mellix::render {

namespace {

// Mellix in whichever format: its name and the table's parameters in order.
bool isMellix(const HostedPlugin& plugin) {
    // The count is compared before the names, so the loop below stays inside kParameters and asks
    // the plug-in only for parameters it has.
    if (plugin.name() != kEffectName || plugin.numParameters() != kNumParameters)
        return false;
    for (int i = 0; i < kNumParameters; ++i)
        if (plugin.parameterName(i) != kParameters[static_cast<std::size_t>(i)].name)
            return false;
    return true;
}

} // namespace

std::string describePlugin(const HostedPlugin& plugin) {
    const PluginIdentity identity = plugin.identity();
    std::string text;
    auto line = [&](const std::string& key, const std::string& value) {
        char head[32];
        // The key and its colon fill 16 columns: "parameters:" is 11 characters and gets 5 spaces.
        // The value is appended outside the buffer, so its length is not limited by head.
        std::snprintf(head, sizeof head, "%-16s", (key + ":").c_str());
        text += head + value + "\n";
    };
    for (const InfoLine& l : identity.lines)
        line(l.key, l.value);
    if (const auto preset = presetIdLine(plugin))
        line(preset->key, preset->value);
    line("parameters", std::to_string(plugin.numParameters()));
    for (int i = 0; i < plugin.numParameters(); ++i) {
        const std::string name = plugin.parameterName(i);
        char row[160];
        // Nine significant digits are enough to tell any two floats apart.
        std::snprintf(row, sizeof row, "  %3d  %-10s label \"%s\"  display \"%s\"  value %.9g\n", i,
                      ("\"" + name + "\"").c_str(), plugin.parameterLabel(i).c_str(),
                      plugin.parameterDisplay(i).c_str(), static_cast<double>(plugin.parameter(i)));
        text += row;
    }
    // The model's musical texts of the same values, whatever the format
    // shows itself (VST 2.4 and LV2 show the plain number).
    if (isMellix(plugin)) {
        text += "musical texts:\n";
        for (int i = 0; i < plugin.numParameters(); ++i) {
            char row[160];
            std::snprintf(row, sizeof row, "  %3d  %-10s %s\n", i, plugin.parameterName(i).c_str(),
                          musicalDisplay(i, plugin.parameter(i)).data());
            text += row;
        }
    }
    for (const InfoSection& section : identity.sections) {
        text += section.title + ":\n";
        for (const InfoLine& r : section.rows) {
            char row[160];
            std::snprintf(row, sizeof row, "  %-20s %s\n", r.key.c_str(), r.value.c_str());
            text += row;
        }
    }
    return text;
}

} // namespace mellix::render
