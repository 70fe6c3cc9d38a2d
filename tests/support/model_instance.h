// What a loaded instance must produce, computed with the signal path's own
// code on local state. The plug-in's noise counters are process-wide, so the
// model keeps one mirrored pair per path for the whole test process: a test
// that compares against it must run in a fresh process and send every block
// it processes through the model too, in the same order.
#pragma once

#include "dsp/processor.h"

#include <vector>

namespace mellix::test {

struct ModelCounters {
    dsp::NoiseCounterPair floatPath;
    dsp::NoiseCounterPair doublePath;
};

inline ModelCounters& modelCounters() {
    static ModelCounters counters;
    return counters;
}

struct ModelInstance {
    dsp::ProcessorState state;
    float strength = 0.0f;
    float output = 1.0f;
    float dryWet = 1.0f;
    float sampleRate = 44100.0f;

    template <typename Sample>
    void process(const std::vector<Sample>& inL, const std::vector<Sample>& inR,
                 std::vector<Sample>& outL, std::vector<Sample>& outR) {
        outL.resize(inL.size());
        outR.resize(inR.size());
        dsp::NoiseCounterPair& counters = sizeof(Sample) == sizeof(float)
                                              ? modelCounters().floatPath
                                              : modelCounters().doublePath;
        dsp::processBlock<Sample>(
            state, inL.data(), inR.data(), outL.data(), outR.data(), static_cast<int>(inL.size()),
            dsp::blockCoefficients(sampleRate, strength, output, dryWet), counters);
    }
};

} // namespace mellix::test
