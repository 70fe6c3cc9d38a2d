// Opens a plug-in in whichever format `where` names: a directory named
// *.vst3 (a VST3 bundle), another directory (an LV2 bundle), a URI such as
// urn:... (an LV2 plug-in found on LV2_PATH or the default LV2 folders), a
// .clap file (a CLAP module), otherwise a VST 2.4 library.
#pragma once

#include "hosting/clap/host_record.h"
#include "hosting/common/hosted_plugin.h"

#include <memory>
#include <string>

namespace mellix::hosting {

// What the caller picks where a module holds several plug-ins (the first
// where it holds none of these), and how its CLAP host names itself.
struct PluginChoice {
    std::string vst3ClassId; // 32 hex digits
    std::string clapId;
    clap::ClapHost::Names clapHost;
};

// Throws HostError with one clear message.
std::unique_ptr<HostedPlugin> openPlugin(const std::string& where, const PluginChoice& choice);

} // namespace mellix::hosting
