/*
 * Returns the VST 2.4, CLAP and VST3 module paths from compile-time macros.
 */
#include "support/module_paths.h"

namespace mellix::test {

const char* pluginPath() {
    return MELLIX_PLUGIN_PATH;
}

const char* clapPluginPath() {
    return MELLIX_CLAP_PLUGIN_PATH;
}

const char* vst3::vst3PluginPath() {
    return MELLIX_VST3_PLUGIN_PATH;
}

} // namespace mellix::test
