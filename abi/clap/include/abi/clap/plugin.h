// The plug-in side of the module: the exported entry, the plug-in factory,
// the descriptor and the record of one instance.
#pragma once

#include "abi/clap/abi.h"
#include "abi/clap/host.h"
#include "abi/clap/process.h"

extern "C" {

// The host works inward from the module: it calls the entry's `init`, asks `get_factory` for the
// plug-in factory by id, reads descriptors by index, and passes a descriptor's id to
// `create_plugin`. The resulting record carries its own functions, each taking that record as
// first argument. Its calls nest: `init` before all else, then `activate`, `start_processing`,
// `process`, and back out through `stop_processing`, `deactivate` and `destroy`. The entry's
// `deinit` comes last.
struct clap_plugin_descriptor {
    ::clap_version clap_version; // qualified: the member has the type's name
    const char* id;              // stable, reverse-domain, never empty
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated
};

// Plain C function pointers carry no object, so `plugin_data` is how an implementation finds its
// instance again from the `plugin` argument.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    void* plugin_data; // the plug-in's own
    bool(CLAP_ABI* init)(const clap_plugin* plugin);
    void(CLAP_ABI* destroy)(const clap_plugin* plugin);
    // The frame counts bound the blocks `process` will get until `deactivate`, so buffers can be
    // sized here, away from the audio thread.
    bool(CLAP_ABI* activate)(const clap_plugin* plugin, double sample_rate,
                             std::uint32_t min_frames_count, std::uint32_t max_frames_count);
    void(CLAP_ABI* deactivate)(const clap_plugin* plugin);
    bool(CLAP_ABI* start_processing)(const clap_plugin* plugin);
    void(CLAP_ABI* stop_processing)(const clap_plugin* plugin);
    void(CLAP_ABI* reset)(const clap_plugin* plugin);
    // The `const` covers the process record only; the samples are written through its non-const
    // `audio_outputs` pointer.
    clap_process_status(CLAP_ABI* process)(const clap_plugin* plugin, const clap_process* process);
    // The untyped result is cast by the host to the struct that belongs to the id, such as
    // `clap_plugin_params` for "clap.params", so id and table must match.
    const void*(CLAP_ABI* get_extension)(const clap_plugin* plugin, const char* id);
    void(CLAP_ABI* on_main_thread)(const clap_plugin* plugin);
};

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory {
    std::uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory* factory);
    // Valid indices run from 0 to `get_plugin_count` - 1.
    const clap_plugin_descriptor*(CLAP_ABI* get_plugin_descriptor)(
        const clap_plugin_factory* factory, std::uint32_t index);
    const clap_plugin*(CLAP_ABI* create_plugin)(const clap_plugin_factory* factory,
                                                const clap_host* host, const char* plugin_id);
};

// The module's one exported symbol, `clap_entry`, is a constant of this type.
struct clap_plugin_entry {
    ::clap_version clap_version; // qualified: the member has the type's name
    bool(CLAP_ABI* init)(const char* plugin_path);
    void(CLAP_ABI* deinit)(void);
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
};

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_plugin_descriptor) == byLayout(88, 48, 48));
// The 12-byte version is followed by 4 bytes of padding on x64, where pointers need 8-byte
// alignment; 32-bit targets have no gap.
static_assert(offsetof(clap_plugin_descriptor, id) == byLayout(16, 12, 12));
static_assert(offsetof(clap_plugin_descriptor, features) == byLayout(80, 44, 44));
static_assert(sizeof(clap_plugin) == byLayout(96, 48, 48));
static_assert(offsetof(clap_plugin, plugin_data) == byLayout(8, 4, 4));
static_assert(offsetof(clap_plugin, init) == byLayout(16, 8, 8));
static_assert(offsetof(clap_plugin, activate) == byLayout(32, 16, 16));
// The tenth pointer-sized member, so 9 * 8 = 72 or 9 * 4 = 36; inserting or reordering a member
// above it trips this.
static_assert(offsetof(clap_plugin, process) == byLayout(72, 36, 36));
static_assert(offsetof(clap_plugin, get_extension) == byLayout(80, 40, 40));
static_assert(sizeof(clap_plugin_factory) == byLayout(24, 12, 12));
static_assert(sizeof(clap_plugin_entry) == byLayout(40, 24, 24));
static_assert(offsetof(clap_plugin_entry, init) == byLayout(16, 12, 12));
static_assert(offsetof(clap_plugin_entry, deinit) == byLayout(24, 16, 16));
static_assert(offsetof(clap_plugin_entry, get_factory) == byLayout(32, 20, 20));
} // namespace mellix::abi::clap::layout
