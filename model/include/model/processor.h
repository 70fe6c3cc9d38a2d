// The plug-in's signal processing as every format drives it: the parameter
// store, the stage and dither state, and one call per block for each sample
// type. A block reads the three parameters once, at its start, so a change
// applies from the next block on.
#pragma once

#include "model/parameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace mellix {

namespace dsp {
struct ProcessorState;
} // namespace dsp

// Which guard-noise counters a processor steps: the process-wide pair every
// plug-in format shares, or a pair of its own that starts where a fresh
// process's does (for hosts that run many independent renders in one
// process, as the Python module does). The audio is the same as a plug-in's
// alone in a fresh process either way, for that processor's first blocks.
enum class NoiseCounters { processWide, ownPerInstance };

class Processor {
  public:
    // Allocates the signal path's state; throws std::bad_alloc when it
    // cannot, with nothing held.
    Processor();
    explicit Processor(NoiseCounters counters);
    ~Processor();
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // Any thread. Stored bit for bit, no clamp; an index outside the table
    // is ignored and reads 0.
    void setParameter(std::int32_t index, float value);
    float parameter(std::int32_t index) const;
    ParameterValues parameters() const;
    void setParameters(const ParameterValues& values);

    // The processing thread, one call at a time. Four valid channel
    // pointers; outputs may be the inputs themselves. No frames: nothing
    // changes. The rate is the host's, as it sent it; one that no block can
    // run at runs as the fallback rate (processingSampleRate).
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::int32_t frames, float sampleRate);
    void process(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                 std::int32_t frames, float sampleRate);

    // Stages and dither back to their values at creation, for formats whose
    // hosts expect a restart to forget the past. The process-wide noise
    // counters go on; a processor's own counters start again, so that after
    // a reset it gives what a new one gives.
    void reset();

    // The chain's gain change over the last block, in dB: per channel the
    // product of its five stage gains as the block left them, the lower of
    // the two channels, held to kGainChangeMeter's range (0 when no stage
    // reduces, the floor for a gain of 0). Computed once per processing
    // call, from the state; any thread may read it.
    float gainChangeDb() const { return gainChange.load(std::memory_order_relaxed); }

    // A read-only view for tests of the state's invariants (its type is the
    // signal path's); read it only while no processing call runs.
    const dsp::ProcessorState& state() const { return *dspState; }

  private:
    // Held apart so that formats see the model's types only.
    std::unique_ptr<dsp::ProcessorState> dspState;
    struct OwnCounters;
    std::unique_ptr<OwnCounters> ownCounters; // null: the process-wide pairs
    std::array<std::atomic<float>, kNumParameters> values;
    std::atomic<float> gainChange{0.0f};
    void measureGainChange();
};

} // namespace mellix
