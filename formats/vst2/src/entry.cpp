// The library's exported entry points and, on Windows, its load routine.
// VSTPluginMain and main are one routine under two names.
#include "abi/vst2/vst_constants.h"
#include "formats/common/export.h"
#include "formats/vst2/audio_effect.h"
#include "formats/vst2/plugin_factory.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mellix::vst2 {
// The module handle, kept for the life of the process.
void* hInstance = nullptr;
} // namespace mellix::vst2

MELLIX_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr)
        return nullptr;
    try {
        // A host that answers 0 does not speak the interface.
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        mellix::vst2::AudioEffect* effect = mellix::vst2::createEffectInstance(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

#if defined(_WIN32)
// On Windows the .def file exports `main` as another name of VSTPluginMain.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
    mellix::vst2::hInstance = module;
    return TRUE;
}
#else
// C++ reserves the name main; an assembler-level alias gives the same routine
// the second exported name without declaring ::main.
extern "C" __attribute__((visibility("default")))
AEffect* mellixMainAlias(audioMasterCallback) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
