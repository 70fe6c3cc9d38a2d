// Audio for one process call: an input and an output port of one sample
// type, and the process record pointing at them, ready for a host to change
// any of it (a wrong shape on purpose, say) before the call.
#pragma once

#include "abi/clap/process.h"

#include <cstdint>

namespace mellix::hosting::clap {

template <typename Sample> class AudioBlock {
  public:
    AudioBlock(Sample** inputs, std::uint32_t inChannels, Sample** outputs,
               std::uint32_t outChannels, std::uint32_t frames,
               const clap_input_events* events = nullptr,
               const clap_output_events* outEvents = nullptr);
    AudioBlock(const AudioBlock&) = delete;
    AudioBlock& operator=(const AudioBlock&) = delete;

    clap_process process{};
    clap_audio_buffer input{};
    clap_audio_buffer output{};
};

// The channel tables of a stereo block, laid before the block that points at them.
template <typename Sample> struct StereoChannels {
    Sample* inChannels[2];
    Sample* outChannels[2];
};

// A stereo block over four channel buffers.
template <typename Sample>
class StereoBlock : public StereoChannels<Sample>, public AudioBlock<Sample> {
  public:
    StereoBlock(const Sample* inLeft, const Sample* inRight, Sample* outLeft, Sample* outRight,
                std::uint32_t frames, const clap_input_events* events = nullptr,
                const clap_output_events* outEvents = nullptr);
};

} // namespace mellix::hosting::clap
