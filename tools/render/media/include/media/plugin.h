// The plug-in as the renderer sees it: hosting's neutral HostedPlugin, by
// the names the renderer uses.
#pragma once

#include "hosting/common/hosted_plugin.h"

namespace mellix::render {

using hosting::HostedPlugin;
using hosting::InfoLine;
using hosting::InfoSection;
using hosting::PluginIdentity;

} // namespace mellix::render
