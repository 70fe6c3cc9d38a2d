// Mellix's factory presets on the command line: --preset by a preset's name
// or slug, and --list-presets with the level change each gives on the demo.
#pragma once

#include "media/plugin.h"

#include <string>
#include <vector>

namespace mellix::render {

// Sets the values of the factory preset `text` names (its name or slug, any
// case) and returns true; false when `text` is a file, or no preset's name,
// so that it is read as a preset file. Throws RenderError when the plug-in
// lacks one of the preset's parameters.
bool applyFactoryPreset(HostedPlugin& plugin, const std::string& text);

// The slugs of the factory presets nearest `text` (by name or slug, any
// case): a typo or two away, or `text` the start of one; nearest first.
std::vector<std::string> nearestFactoryPresets(const std::string& text);

// Throws UsageError for a --preset that is neither a factory preset nor a
// file and looks like no file name either (no folder, no extension), naming
// the nearest factory presets.
void refuseUnknownPresetName(const std::string& text);

// The preset table, one line each: name, slug, the three values and the
// level change the preset gives on the demo material through `plugin` (float
// path, the demo's rate). Leaves the plug-in stopped with the last preset set.
std::string factoryPresetListing(HostedPlugin& plugin);

} // namespace mellix::render
