// Which copy of a plug-in --info loaded, and the other copies of it on the
// host's search path: two installs side by side (a package and a per-user
// install, say) are told, not guessed. Copies are found by name (Mellix.so,
// Mellix.vst3, Mellix.clap) in the folders hosts search for that format, and
// for LV2 by the plug-in's URI in the bundles' manifests on LV2_PATH (or
// lilv's default path).
#pragma once

#include "media/plugin.h"

#include <string>
#include <vector>

namespace mellix::render {

struct LoadedPlugin {
    std::string format; // "VST 2.4", "VST3", "LV2" or "CLAP"
    std::string path;   // the file or bundle loaded, absolute, links resolved
    std::string uri;    // LV2 only
};

// What `plugin`, opened from `where` (a --plugin argument), was loaded from.
LoadedPlugin loadedPlugin(const HostedPlugin& plugin, const std::string& where);

// The folders a host searches for `format`, in the order hosts use: the
// environment's path variable when set (VST_PATH, VST3_PATH, CLAP_PATH,
// LV2_PATH), the per-user folder, then the system ones.
std::vector<std::string> searchFolders(const std::string& format);

// Every other copy of the loaded plug-in in those folders, absolute.
std::vector<std::string> otherCopies(const LoadedPlugin& loaded);

// The --info line that names the loaded file or bundle.
std::string loadedFileLine(const LoadedPlugin& loaded);

// The warnings for those copies, one line each, for standard error.
std::string otherCopiesWarning(const LoadedPlugin& loaded, const std::vector<std::string>& copies);

} // namespace mellix::render
