// The VST 2.4 build as the reference a CLAP render must equal bit for bit,
// with values set between sub-blocks where CLAP receives events inside a
// block. Each loaded module has its own noise counters, so a CLAP instance
// and this reference, both first in their module, start alike.
#pragma once

#include "abi/clap/abi.h"
#include "support/hosts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mellix::test {

// A value event: from `frame` on, parameter `id` takes `value`.
struct Change {
    std::uint32_t frame;
    clap_id id;
    double value;
};

// What a CLAP value becomes in the store: held to 0..1; NaN keeps the old.
inline bool heldValue(double value, float& stored) {
    if (std::isnan(value))
        return false;
    stored = static_cast<float>(std::clamp(value, 0.0, 1.0));
    return true;
}

class Vst2Reference {
  public:
    explicit Vst2Reference(float rate = 44100.0f) {
        if (fx)
            fx.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    }
    explicit operator bool() const { return static_cast<bool>(fx); }

    void set(std::int32_t index, float value) { fx.setParameter(index, value); }
    void apply(const Change& change) {
        float stored = 0.0f;
        if (heldValue(change.value, stored))
            set(static_cast<std::int32_t>(change.id), stored);
    }

    template <typename Sample>
    void process(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
                 std::int32_t frames) {
        fx.process(inL, inR, outL, outR, frames);
    }

    // One block cut at the changes' frames (in order; those at or past the
    // end apply after it), each piece a call of its own.
    template <typename Sample>
    void processWithChanges(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
                            std::uint32_t frames, const std::vector<Change>& changes) {
        std::uint32_t done = 0;
        std::size_t next = 0;
        while (true) {
            while (next < changes.size() && std::min(changes[next].frame, frames) <= done)
                apply(changes[next++]);
            if (done >= frames)
                break;
            const std::uint32_t end =
                next < changes.size() ? std::min(changes[next].frame, frames) : frames;
            process(inL + done, inR + done, outL + done, outR + done,
                    static_cast<std::int32_t>(end - done));
            done = end;
        }
        while (next < changes.size())
            apply(changes[next++]);
    }

  private:
    Vst2Module library{pluginPath()};
    Instance fx{library.entry()};
};

} // namespace mellix::test
