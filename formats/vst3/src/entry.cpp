// The module's exported entry points: the factory, and the platform's load
// and unload calls. Nothing needs setting up or tearing down, so the entry
// and exit calls only answer; hosts may send them more than once.
#include "formats/common/export.h"
#include "formats/vst3/factory.h"

// On Windows the .def file names the exports (undecorated, also for the
// 32-bit __stdcall factory entry), so nothing is marked for export here.
#if defined(_WIN32)
#define MELLIX_VST3_ENTRY extern "C"
#else
#define MELLIX_VST3_ENTRY MELLIX_EXPORT
#endif

MELLIX_VST3_ENTRY mellix::abi::vst3::IPluginFactory* MELLIX_VST3_CALL GetPluginFactory() {
    mellix::abi::vst3::IPluginFactory3& factory = mellix::vst3::pluginFactory();
    factory.addRef();
    return &factory;
}

#if defined(_WIN32)
MELLIX_VST3_ENTRY bool InitDll() {
    return true;
}
MELLIX_VST3_ENTRY bool ExitDll() {
    return true;
}
#else
MELLIX_VST3_ENTRY bool ModuleEntry(void*) {
    return true;
}
MELLIX_VST3_ENTRY bool ModuleExit() {
    return true;
}
#endif
