// The plug-in a --plugin argument names, opened in its format: Mellix's own
// ids pick it where a module holds several plug-ins. Throws on failure, with
// one clear message.
#pragma once

#include "media/plugin.h"

#include <memory>
#include <string>

namespace mellix::render {

std::unique_ptr<HostedPlugin> openPlugin(const std::string& where);

} // namespace mellix::render
