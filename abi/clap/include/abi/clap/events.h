// Events: the common header, the parameter events, and the host's input and
// output lists.
#pragma once

#include "abi/clap/abi.h"

extern "C" {

struct clap_event_header {
    std::uint32_t size; // the whole event, header included
    std::uint32_t time; // frame offset in the block
    std::uint16_t space_id;
    std::uint16_t type; // meaningful only in the core space
    std::uint32_t flags;
};

inline constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

inline constexpr std::uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;
inline constexpr std::uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1;

// Types of the core space.
inline constexpr std::uint16_t CLAP_EVENT_NOTE_ON = 0;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_OFF = 1;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_CHOKE = 2;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_END = 3;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_EXPRESSION = 4;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_VALUE = 5;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_MOD = 6;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_GESTURE_BEGIN = 7;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_GESTURE_END = 8;
inline constexpr std::uint16_t CLAP_EVENT_TRANSPORT = 9;
inline constexpr std::uint16_t CLAP_EVENT_MIDI = 10;
inline constexpr std::uint16_t CLAP_EVENT_MIDI_SYSEX = 11;
inline constexpr std::uint16_t CLAP_EVENT_MIDI2 = 12;

// A plain value (min..max) from the given frame on. -1 in note_id,
// port_index, channel and key: any.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// A standing offset to the value; only for modulatable parameters.
struct clap_event_param_mod {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double amount;
};

struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// Never read by an effect like ours; declared for the process record only.
struct clap_event_transport;

// The host's list, sorted by time; events at one frame in list order.
struct clap_input_events {
    void* ctx;
    std::uint32_t(CLAP_ABI* size)(const clap_input_events* list);
    const clap_event_header*(CLAP_ABI* get)(const clap_input_events* list, std::uint32_t index);
};

// The host copies `size` bytes of each pushed event.
struct clap_output_events {
    void* ctx;
    bool(CLAP_ABI* try_push)(const clap_output_events* list, const clap_event_header* event);
};

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_event_header) == 16 && alignof(clap_event_header) == 4);
static_assert(offsetof(clap_event_header, time) == 4 && offsetof(clap_event_header, space_id) == 8);
static_assert(offsetof(clap_event_header, type) == 10 && offsetof(clap_event_header, flags) == 12);
static_assert(sizeof(clap_event_param_value) == byLayout(56, 48, 44));
static_assert(alignof(clap_event_param_value) == byLayout(8, 8, 4));
static_assert(offsetof(clap_event_param_value, param_id) == 16);
static_assert(offsetof(clap_event_param_value, cookie) == byLayout(24, 20, 20));
static_assert(offsetof(clap_event_param_value, note_id) == byLayout(32, 24, 24));
static_assert(offsetof(clap_event_param_value, port_index) == byLayout(36, 28, 28));
static_assert(offsetof(clap_event_param_value, channel) == byLayout(38, 30, 30));
static_assert(offsetof(clap_event_param_value, key) == byLayout(40, 32, 32));
static_assert(offsetof(clap_event_param_value, value) == byLayout(48, 40, 36));
static_assert(sizeof(clap_event_param_mod) == sizeof(clap_event_param_value));
static_assert(offsetof(clap_event_param_mod, amount) == offsetof(clap_event_param_value, value));
static_assert(sizeof(clap_event_param_gesture) == 20);
static_assert(offsetof(clap_event_param_gesture, param_id) == 16);
static_assert(sizeof(clap_input_events) == byLayout(24, 12, 12));
static_assert(offsetof(clap_input_events, size) == byLayout(8, 4, 4));
static_assert(offsetof(clap_input_events, get) == byLayout(16, 8, 8));
static_assert(sizeof(clap_output_events) == byLayout(16, 8, 8));
static_assert(offsetof(clap_output_events, try_push) == byLayout(8, 4, 4));
} // namespace mellix::abi::clap::layout
