/*
 * Opens a plug-in through the hosting layer, passing the ids to look for and this program's
 * identity.
 */
#include "app/open_plugin.h"

#include "hosting/open_plugin.h"
#include "model/identity.h"

namespace mellix::render {

std::unique_ptr<HostedPlugin> openPlugin(const std::string& where) {
    return hosting::openPlugin(
        where, {kVst3ClassIdText, kClapId, {"mellix-render", kVendorString, kVersionString}});
}

} // namespace mellix::render
