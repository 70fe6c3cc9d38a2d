// One processing call: the block's audio buffers, its events and the status
// the plug-in answers.
#pragma once

#include "abi/clap/abi.h"
#include "abi/clap/events.h"

extern "C" {

// One port's channels. Exactly one of data32 and data64 is set; data64
// only on ports that declared 64-bit support.
struct clap_audio_buffer {
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;       // the host's I/O latency, information only
    std::uint64_t constant_mask; // bit i: channel i is constant (a hint)
};

struct clap_process {
    std::int64_t steady_time; // -1: unknown
    std::uint32_t frames_count;
    const clap_event_transport* transport; // may be null
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

using clap_process_status = std::int32_t;
inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_audio_buffer) == byLayout(32, 24, 24));
static_assert(alignof(clap_audio_buffer) == byLayout(8, 8, 4));
static_assert(offsetof(clap_audio_buffer, data64) == byLayout(8, 4, 4));
static_assert(offsetof(clap_audio_buffer, channel_count) == byLayout(16, 8, 8));
static_assert(offsetof(clap_audio_buffer, latency) == byLayout(20, 12, 12));
static_assert(offsetof(clap_audio_buffer, constant_mask) == byLayout(24, 16, 16));
static_assert(sizeof(clap_process) == byLayout(64, 40, 40));
static_assert(alignof(clap_process) == byLayout(8, 8, 4));
static_assert(offsetof(clap_process, frames_count) == 8);
static_assert(offsetof(clap_process, transport) == byLayout(16, 12, 12));
static_assert(offsetof(clap_process, audio_inputs) == byLayout(24, 16, 16));
static_assert(offsetof(clap_process, audio_inputs_count) == byLayout(40, 24, 24));
static_assert(offsetof(clap_process, in_events) == byLayout(48, 32, 32));
static_assert(offsetof(clap_process, out_events) == byLayout(56, 36, 36));
} // namespace mellix::abi::clap::layout
