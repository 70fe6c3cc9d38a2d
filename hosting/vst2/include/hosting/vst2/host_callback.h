// The host callback every VST 2.4 host of ours hands an entry point. It
// answers the version query and counts every other call, since the plug-in
// must never call its host after that query: the tests read the count.
#pragma once

#include "abi/vst2/aeffect.h"
#include "abi/vst2/vst_constants.h"

#include <atomic>

namespace mellix::hosting::vst2 {

struct HostCallLog {
    std::atomic<int> versionQueries{0};
    std::atomic<int> otherCalls{0};
    std::atomic<VstIntPtr> versionAnswer{kVstVersion};
};

// The process-wide log the callback writes; reset by each test fixture.
HostCallLog& hostLog();
extern "C" VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt);

} // namespace mellix::hosting::vst2
