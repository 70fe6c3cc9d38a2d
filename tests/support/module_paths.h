// Where the tests find the modules built beside them (compile definitions
// of the test build, never a search): the VST 2.4 library, the VST3
// bundle's binary, the .clap, and the LV2 bundle and its module.
#pragma once

namespace mellix::test {

const char* pluginPath();
const char* clapPluginPath();
const char* lv2BundlePath();
const char* lv2ModulePath();

namespace vst3 {
const char* vst3PluginPath();
}

} // namespace mellix::test
