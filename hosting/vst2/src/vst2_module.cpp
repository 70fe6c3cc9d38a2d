/*
 * Finds a VST 2.4 library's entry point; a library that exports both names gives VSTPluginMain.
 */
#include "hosting/vst2/vst2_module.h"

namespace mellix::hosting::vst2 {

VstPluginMainProc Vst2Module::entry() const {
    void* entryPoint = symbol("VSTPluginMain");
    if (entryPoint == nullptr)
        entryPoint = symbol("main");
    return reinterpret_cast<VstPluginMainProc>(entryPoint);
}

} // namespace mellix::hosting::vst2
