// Where this program lives, and the plug-in built or installed beside it.
#pragma once

#include <string>
#include <vector>

namespace mellix::render {

// The running executable's absolute path; throws RenderError.
std::string executablePath();
// Where the plug-in is looked for when --plugin is absent, in order:
// <dir of the executable>/../vst/Mellix.so (the build tree), then the
// installed VST folder relative to the installed program's folder.
std::vector<std::string> defaultPluginCandidates();
// The first candidate that exists; throws RenderError naming them all.
std::string defaultPluginPath();

} // namespace mellix::render
