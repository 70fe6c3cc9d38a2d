// "clap.params": the plug-in's parameters, and the host side a plug-in calls
// when their values or texts changed.
#pragma once

#include "abi/clap/abi.h"
#include "abi/clap/events.h"
#include "abi/clap/plugin.h"

extern "C" {

// A plug-in exposes its parameters here through a table of function pointers, and a second table
// lets it tell the host what changed. The host walks indices below `count` with `get_info`, takes
// the stable id from each record, and from then on addresses parameters by that id. Values arrive
// as events, either inside a processing call or through `flush`. Changes made by the plug-in
// itself go out as events too, with `request_flush` asking the host for a chance to send them.
inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

// Independent bits of `clap_param_info::flags`, combined with `|`: an automatable switch is 1 + 32
// = 33. The values are fixed by the interface, so a bit must not be renumbered.
inline constexpr std::uint32_t CLAP_PARAM_IS_STEPPED = 1u << 0;
inline constexpr std::uint32_t CLAP_PARAM_IS_PERIODIC = 1u << 1;
inline constexpr std::uint32_t CLAP_PARAM_IS_HIDDEN = 1u << 2;
inline constexpr std::uint32_t CLAP_PARAM_IS_READONLY = 1u << 3;
inline constexpr std::uint32_t CLAP_PARAM_IS_BYPASS = 1u << 4;
inline constexpr std::uint32_t CLAP_PARAM_IS_AUTOMATABLE = 1u << 5;
inline constexpr std::uint32_t CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6;
inline constexpr std::uint32_t CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7;
inline constexpr std::uint32_t CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8;
inline constexpr std::uint32_t CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9;
inline constexpr std::uint32_t CLAP_PARAM_IS_MODULATABLE = 1u << 10;
inline constexpr std::uint32_t CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11;
inline constexpr std::uint32_t CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12;
inline constexpr std::uint32_t CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13;
inline constexpr std::uint32_t CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14;
inline constexpr std::uint32_t CLAP_PARAM_REQUIRES_PROCESS = 1u << 15;
// Refines the stepped flag rather than replacing it, so an enumerated parameter sets both bits.
inline constexpr std::uint32_t CLAP_PARAM_IS_ENUM = 1u << 16;

// The plug-in fills this caller-owned record. Both texts are stored inline, so they have to be cut
// to fit with their terminator.
struct clap_param_info {
    clap_id id; // stable forever: projects store it
    std::uint32_t flags;
    void* cookie; // the plug-in's; hosts may send it back or null
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE]; // "" = none, '/' separates levels
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    std::uint32_t(CLAP_ABI* count)(const clap_plugin* plugin);
    bool(CLAP_ABI* get_info)(const clap_plugin* plugin, std::uint32_t param_index,
                             clap_param_info* param_info);
    // From here on functions take an id, not the index of `get_info`; both are 32-bit integers, so
    // the compiler won't catch a mix-up.
    bool(CLAP_ABI* get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    // Zero-terminated text of at most `out_buffer_capacity` bytes, terminator
    // included, for any value.
    bool(CLAP_ABI* value_to_text)(const clap_plugin* plugin, clap_id param_id, double value,
                                  char* out_buffer, std::uint32_t out_buffer_capacity);
    // The inverse of `value_to_text`: the result is a plain value in min..max, not a normalised
    // 0..1 position.
    bool(CLAP_ABI* text_to_value)(const clap_plugin* plugin, clap_id param_id,
                                  const char* param_value_text, double* out_value);
    // Applies the parameter events without audio; never during process.
    void(CLAP_ABI* flush)(const clap_plugin* plugin, const clap_input_events* in,
                          const clap_output_events* out);
};

inline constexpr std::uint32_t CLAP_PARAM_RESCAN_VALUES = 1u << 0;
inline constexpr std::uint32_t CLAP_PARAM_RESCAN_TEXT = 1u << 1;
inline constexpr std::uint32_t CLAP_PARAM_RESCAN_INFO = 1u << 2;
// A bit of its own (8), not the union of the three above (7).
inline constexpr std::uint32_t CLAP_PARAM_RESCAN_ALL = 1u << 3;

// A separate flag set that reuses the same numbers: 1 means "all" to `clear` but "values" to
// `rescan`.
inline constexpr std::uint32_t CLAP_PARAM_CLEAR_ALL = 1u << 0;
inline constexpr std::uint32_t CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1;
inline constexpr std::uint32_t CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2;

struct clap_host_params {
    void(CLAP_ABI* rescan)(const clap_host* host, std::uint32_t flags);
    void(CLAP_ABI* clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
    void(CLAP_ABI* request_flush)(const clap_host* host);
};

} // extern "C"

namespace mellix::abi::clap::layout {
// On win32 `module` ends at 268 + 1024 = 1292 and 4 bytes of padding bring the doubles to 1296;
// i386 needs none, hence 1316 instead of 1320.
static_assert(sizeof(clap_param_info) == byLayout(1320, 1320, 1316));
static_assert(alignof(clap_param_info) == byLayout(8, 8, 4));
static_assert(offsetof(clap_param_info, cookie) == 8);
static_assert(offsetof(clap_param_info, name) == byLayout(16, 12, 12));
static_assert(offsetof(clap_param_info, module) == byLayout(272, 268, 268));
static_assert(offsetof(clap_param_info, min_value) == byLayout(1296, 1296, 1292));
static_assert(offsetof(clap_param_info, max_value) == offsetof(clap_param_info, min_value) + 8);
static_assert(offsetof(clap_param_info, default_value) ==
              offsetof(clap_param_info, min_value) + 16);
static_assert(sizeof(clap_plugin_params) == byLayout(48, 24, 24));
static_assert(offsetof(clap_plugin_params, value_to_text) == byLayout(24, 12, 12));
static_assert(offsetof(clap_plugin_params, flush) == byLayout(40, 20, 20));
static_assert(sizeof(clap_host_params) == byLayout(24, 12, 12));
} // namespace mellix::abi::clap::layout
