// mellix-render --info: what the plug-in says about itself.
#pragma once

#include "plugin_host.h"

#include <string>

namespace mellix::render {

std::string describePlugin(const PluginHost& plugin);

} // namespace mellix::render
