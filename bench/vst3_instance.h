// One Mellix instance through the VST3 binary, as a host drives it: created
// by the loaded module's factory, steered only through the parameter queues
// of its processing calls.
#pragma once

#include "support/hosts.h"

namespace mellix::bench {

// The VST3 binary, loaded and entered once for the whole run.
const test::vst3::Vst3Module& vst3Module();

class Vst3Instance {
  public:
    // Strength, output and dry/wet for the first block; with `changeEvery`
    // frames > 0, every block carries an output change at each multiple of
    // it (alternating 1 and 0.99: the cost of cutting, not of another level).
    Vst3Instance(double sampleRate, float strength, int changeEvery = 0, int block = 512);

    explicit operator bool() const { return static_cast<bool>(plugin); }
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int frames);

  private:
    test::vst3::Vst3Instance plugin;
    test::vst3::ParamChanges first;
    test::vst3::ParamChanges changes;
    bool started = false;
    bool changing = false;
};

} // namespace mellix::bench
