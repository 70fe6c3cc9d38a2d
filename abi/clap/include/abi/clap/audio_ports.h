// "clap.audio-ports": the plug-in's audio ports, read while deactivated.
#pragma once

#include "abi/clap/abi.h"
#include "abi/clap/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

inline constexpr std::uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;
inline constexpr std::uint32_t CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1;
inline constexpr std::uint32_t CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2;
inline constexpr std::uint32_t CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3;

struct clap_audio_port_info {
    clap_id id; // stable; an input and an output may share it
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    std::uint32_t channel_count;
    const char* port_type; // "stereo", "mono", or null/"" for unspecified
    clap_id in_place_pair; // the other direction's port sharing buffers, else invalid
};

struct clap_plugin_audio_ports {
    std::uint32_t(CLAP_ABI* count)(const clap_plugin* plugin, bool is_input);
    bool(CLAP_ABI* get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
                        clap_audio_port_info* info);
};

// Host side: what the host can rescan after a port change.
inline constexpr char CLAP_EXT_HOST_AUDIO_PORTS[] = "clap.audio-ports";

struct clap_host_audio_ports {
    bool(CLAP_ABI* is_rescan_flag_supported)(const clap_host* host, std::uint32_t flag);
    void(CLAP_ABI* rescan)(const clap_host* host, std::uint32_t flags);
};

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_audio_port_info) == byLayout(288, 276, 276));
static_assert(alignof(clap_audio_port_info) == byLayout(8, 4, 4));
static_assert(offsetof(clap_audio_port_info, flags) == 260);
static_assert(offsetof(clap_audio_port_info, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info, port_type) == byLayout(272, 268, 268));
static_assert(offsetof(clap_audio_port_info, in_place_pair) == byLayout(280, 272, 272));
static_assert(sizeof(clap_plugin_audio_ports) == byLayout(16, 8, 8));
static_assert(offsetof(clap_plugin_audio_ports, get) == byLayout(8, 4, 4));
static_assert(sizeof(clap_host_audio_ports) == byLayout(16, 8, 8));
} // namespace mellix::abi::clap::layout
