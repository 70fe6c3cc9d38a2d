// Where this program lives, and the plug-in built beside it.
#pragma once

#include <string>

namespace mellix::render {

// The running executable's absolute path; throws RenderError.
std::string executablePath();
// <dir of the executable>/../vst/Mellix.so: where the build puts the plug-in.
std::string defaultPluginPath();

} // namespace mellix::render
