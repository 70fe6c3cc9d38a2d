/*
 * Fills a process record and its two port buffers from plain channel pointers, so that one block
 * can be handed to a plug-in. No samples are copied: the records keep the caller's pointers, which
 * must stay valid until the call is over.
 */
#include "hosting/clap/audio_block.h"

namespace mellix::hosting::clap {

template <typename Sample>
AudioBlock<Sample>::AudioBlock(Sample** inputs, std::uint32_t inChannels, Sample** outputs,
                               std::uint32_t outChannels, std::uint32_t frames,
                               const clap_input_events* events,
                               const clap_output_events* outEvents) {
    input.channel_count = inChannels;
    output.channel_count = outChannels;
    // The pointer for the other sample type stays null from the member initialisers, so at most
    // one of data32 and data64 is set.
    if constexpr (sizeof(Sample) == sizeof(float)) {
        input.data32 = inputs;
        output.data32 = outputs;
    } else {
        input.data64 = inputs;
        output.data64 = outputs;
    }
    // -1 tells the plug-in that no steady time is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events;
    process.out_events = outEvents;
}

// The casts drop const because the port record uses one pointer type for inputs and outputs.
template <typename Sample>
StereoBlock<Sample>::StereoBlock(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                                 Sample* outRight, std::uint32_t frames,
                                 const clap_input_events* events,
                                 const clap_output_events* outEvents)
    : StereoChannels<Sample>{{const_cast<Sample*>(inLeft), const_cast<Sample*>(inRight)},
                             {outLeft, outRight}},
      AudioBlock<Sample>(this->inChannels, 2, this->outChannels, 2, frames, events, outEvents) {}

template class AudioBlock<float>;
template class AudioBlock<double>;
template class StereoBlock<float>;
template class StereoBlock<double>;

} // namespace mellix::hosting::clap
