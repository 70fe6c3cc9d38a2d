// "clap.state": saving and loading through the host's byte streams.
#pragma once

#include "abi/clap/abi.h"
#include "abi/clap/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

// Bytes read, possibly fewer than asked; 0 at the end, -1 on error.
struct clap_istream {
    void* ctx;
    std::int64_t(CLAP_ABI* read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};

// Bytes written, possibly fewer than asked; -1 on error.
struct clap_ostream {
    void* ctx;
    std::int64_t(CLAP_ABI* write)(const clap_ostream* stream, const void* buffer,
                                  std::uint64_t size);
};

// True only when everything was saved, or restored.
struct clap_plugin_state {
    bool(CLAP_ABI* save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool(CLAP_ABI* load)(const clap_plugin* plugin, const clap_istream* stream);
};

// Host side: state beyond the parameter values changed.
inline constexpr char CLAP_EXT_HOST_STATE[] = "clap.state";

struct clap_host_state {
    void(CLAP_ABI* mark_dirty)(const clap_host* host);
};

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_istream) == byLayout(16, 8, 8));
static_assert(offsetof(clap_istream, read) == byLayout(8, 4, 4));
static_assert(sizeof(clap_ostream) == byLayout(16, 8, 8));
static_assert(offsetof(clap_ostream, write) == byLayout(8, 4, 4));
static_assert(sizeof(clap_plugin_state) == byLayout(16, 8, 8));
static_assert(offsetof(clap_plugin_state, load) == byLayout(8, 4, 4));
static_assert(sizeof(clap_host_state) == byLayout(8, 4, 4));
} // namespace mellix::abi::clap::layout
