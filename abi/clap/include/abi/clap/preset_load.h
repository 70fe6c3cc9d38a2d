// "clap.preset-load": the host asks the plug-in to load a preset it found
// through preset discovery, and the plug-in reports loads back. Main thread.
#pragma once

#include "abi/clap/abi.h"
#include "abi/clap/host.h"
#include "abi/clap/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
// The older id, still asked for by some hosts.
inline constexpr char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

struct clap_plugin_preset_load {
    bool(CLAP_ABI* from_location)(const clap_plugin* plugin, std::uint32_t location_kind,
                                  const char* location, const char* load_key);
};

// Host side, under the same ids.
struct clap_host_preset_load {
    void(CLAP_ABI* on_error)(const clap_host* host, std::uint32_t location_kind,
                             const char* location, const char* load_key, std::int32_t os_error,
                             const char* msg);
    void(CLAP_ABI* loaded)(const clap_host* host, std::uint32_t location_kind, const char* location,
                           const char* load_key);
};

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_plugin_preset_load) == byLayout(8, 4, 4));
static_assert(sizeof(clap_host_preset_load) == byLayout(16, 8, 8));
} // namespace mellix::abi::clap::layout
