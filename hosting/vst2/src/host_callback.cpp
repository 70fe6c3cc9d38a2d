#include "hosting/vst2/host_callback.h"

namespace mellix::hosting::vst2 {

HostCallLog& hostLog() {
    static HostCallLog log;
    return log;
}

// Nothing else of the host is offered, so every other request answers 0.
extern "C" VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*,
                                              float) {
    if (opcode == audioMasterVersion) {
        ++hostLog().versionQueries;
        return hostLog().versionAnswer.load();
    }
    ++hostLog().otherCalls;
    return 0;
}

} // namespace mellix::hosting::vst2
