// What a loaded instance must produce, computed by the plain reference
// (reference_processor.h), which shares no code with dsp/: a fault in the
// signal path cannot hide by being in the model too. The plug-in's noise
// counters are process-wide, so the model keeps one pair per path for the
// whole test process: a test that compares against it must run in a fresh
// process and send every block it processes through the model too, in the
// same order.
#pragma once

#include "support/reference_processor.h"

#include <vector>

namespace mellix::test {

struct ModelCounters {
    ReferenceCounters floatPath;
    ReferenceCounters doublePath;
};

inline ModelCounters& modelCounters() {
    static ModelCounters counters;
    return counters;
}

struct ModelInstance {
    ReferenceState state;
    float strength = 0.0f;
    float output = 1.0f;
    float dryWet = 1.0f;
    float sampleRate = 44100.0f;

    template <typename Sample>
    void process(const std::vector<Sample>& inL, const std::vector<Sample>& inR,
                 std::vector<Sample>& outL, std::vector<Sample>& outR) {
        outL.resize(inL.size());
        outR.resize(inR.size());
        // The instance's own chains and dither, the process's counters.
        state.floatPath = modelCounters().floatPath;
        state.doublePath = modelCounters().doublePath;
        referenceProcess<Sample>(state, inL.data(), inR.data(), outL.data(), outR.data(),
                                 static_cast<std::int32_t>(inL.size()), sampleRate, strength,
                                 output, dryWet);
        modelCounters().floatPath = state.floatPath;
        modelCounters().doublePath = state.doublePath;
    }
};

} // namespace mellix::test
