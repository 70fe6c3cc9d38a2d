#include "parameter_setting.h"

#include "render_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace mellix::render {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string knownNames(const PluginHost& plugin) {
    std::string names;
    for (VstInt32 i = 0; i < plugin.numParams(); ++i)
        names += (i == 0 ? "" : ", ") + plugin.parameterName(i);
    return names;
}

} // namespace

ParameterSetting resolveSetting(const PluginHost& plugin, const std::string& text) {
    const auto equals = text.rfind('=');
    if (equals == std::string::npos)
        throw RenderError("--set takes NAME=VALUE or INDEX=VALUE, not '" + text + "'");
    const std::string key = trim(text.substr(0, equals));
    const std::string valueText = trim(text.substr(equals + 1));

    VstInt32 index = -1;
    for (VstInt32 i = 0; i < plugin.numParams() && index < 0; ++i)
        if (lower(plugin.parameterName(i)) == lower(key))
            index = i;
    if (index < 0 && allDigits(key)) {
        const long number = key.size() > 9 ? -1 : std::strtol(key.c_str(), nullptr, 10);
        if (plugin.numParams() < 1)
            throw RenderError("parameter index " + key + ": the plug-in has no parameters");
        if (number < 0 || number >= plugin.numParams())
            throw RenderError("parameter index " + key + " is out of range: the plug-in has " +
                              std::to_string(plugin.numParams()) + " parameters (0 to " +
                              std::to_string(plugin.numParams() - 1) + ")");
        index = static_cast<VstInt32>(number);
    }
    if (index < 0)
        throw RenderError("unknown parameter '" + key + "' " +
                          (plugin.numParams() < 1
                               ? "(the plug-in has no parameters)"
                               : "(the plug-in has: " + knownNames(plugin) + ")"));

    // strtod in the C locale (never changed here): a dot is the decimal mark.
    const std::string name = plugin.parameterName(index);
    char* end = nullptr;
    errno = 0;
    const double value = valueText.empty() ? 0.0 : std::strtod(valueText.c_str(), &end);
    if (valueText.empty() || end == nullptr || *end != '\0' || errno == ERANGE ||
        !std::isfinite(value))
        throw RenderError("value '" + valueText + "' for parameter " + name + " is not a number");
    if (value < 0.0 || value > 1.0)
        throw RenderError("value " + valueText + " for parameter " + name +
                          " is outside the normalised range 0 to 1");
    return {index, static_cast<float>(value)};
}

} // namespace mellix::render
