// mellix-render --info: what the plug-in says about itself.
#pragma once

#include "media/plugin.h"

#include <string>

namespace mellix::render {

std::string describePlugin(const HostedPlugin& plugin);

} // namespace mellix::render
