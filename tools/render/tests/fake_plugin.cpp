// Broken and limited plug-ins for the renderer's error tests, one module per
// FAKE_* definition: no entry point, a null instance, a record without the
// magic, a float-only pass-through, two that die while processing, a slow
// one, and one that cuts the file named by MELLIX_FAKE_TRUNCATE short while
// it is being read.
#include "abi/vst2/vst_constants.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <time.h>
#include <unistd.h>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

AEffect record{};

VstIntPtr VSTCALLBACK dispatcher(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

void VSTCALLBACK passThrough(AEffect*, float** in, float** out, VstInt32 frames) {
    for (int ch = 0; ch < 2; ++ch)
        std::memmove(out[ch], in[ch], sizeof(float) * static_cast<unsigned>(frames));
#if defined(FAKE_DIES)
    // As if the user pressed Ctrl-C in the middle of a render.
    std::raise(SIGTERM);
#elif defined(FAKE_ABORTS)
    // A plug-in failing an assertion.
    std::abort();
#elif defined(FAKE_SLOW)
    // A render that takes long enough to be interrupted.
    const timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
#elif defined(FAKE_TRUNCATES)
    // As if another program cut the input short after the first block.
    static bool cut = false;
    if (const char* path = std::getenv("MELLIX_FAKE_TRUNCATE"); path != nullptr && !cut) {
        cut = true;
        if (truncate(path, 4096) != 0)
            std::abort();
    }
#endif
}

[[maybe_unused]] AEffect* makeRecord() {
    record.magic = kEffectMagic;
#if defined(FAKE_BAD_MAGIC)
    record.magic = mellix::abi::fourCharCode('N', 'o', 'p', 'e');
#endif
    record.dispatcher = dispatcher;
    record.processReplacing = passThrough;
    record.numInputs = 2;
    record.numOutputs = 2;
    record.flags = effFlagsCanReplacing;
    record.uniqueID = mellix::abi::fourCharCode('f', 'a', 'k', 'e');
    record.version = 1;
    record.ioRatio = 1.0f;
    return &record;
}

} // namespace

#if defined(FAKE_NO_ENTRY)
FAKE_EXPORT int fakeSomethingElse() {
    return makeRecord() != nullptr ? 1 : 0;
}
#elif defined(FAKE_NULL)
FAKE_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback) {
    return nullptr;
}
#else
FAKE_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback) {
    return makeRecord();
}
#endif
