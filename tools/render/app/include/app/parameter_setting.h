// --set NAME=VALUE: finding a parameter by the name the plug-in reports
// (ignoring case) or by index, and reading its normalised value.
#pragma once

#include "plugin_host.h"

#include <string>

namespace mellix::render {

struct ParameterSetting {
    VstInt32 index;
    float value;
};

// Resolves one setting against the plug-in; throws RenderError.
ParameterSetting resolveSetting(const PluginHost& plugin, const std::string& text);

} // namespace mellix::render
