// The preset-discovery factory: a host (the indexer) asks providers where
// presets live and what each is, without creating a plug-in. Every factory
// function is thread-safe; a provider and an indexer are used by one thread
// at a time.
#pragma once

#include "abi/clap/abi.h"

extern "C" {

inline constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
// The older id, still asked for by some hosts.
inline constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] =
    "clap.preset-discovery-factory/draft-2";

// Where presets live: a file or folder path, or inside the plug-in (the
// location is then null and every preset needs a load key).
enum : std::uint32_t {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

// Location and preset flags; a preset takes its location's unless set.
enum : std::uint32_t {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1u << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1u << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1u << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1u << 3,
};

using clap_timestamp = std::uint64_t; // seconds since 1970; 0 unknown

// A plug-in of any interface: abi "clap" and the CLAP plug-in id for ours.
struct clap_universal_plugin_id {
    const char* abi;
    const char* id;
};

struct clap_preset_discovery_metadata_receiver {
    void* receiver_data;
    void(CLAP_ABI* on_error)(const clap_preset_discovery_metadata_receiver* receiver,
                             std::int32_t os_error, const char* error_message);
    // False: stop sending presets.
    bool(CLAP_ABI* begin_preset)(const clap_preset_discovery_metadata_receiver* receiver,
                                 const char* name, const char* load_key);
    void(CLAP_ABI* add_plugin_id)(const clap_preset_discovery_metadata_receiver* receiver,
                                  const clap_universal_plugin_id* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const clap_preset_discovery_metadata_receiver* receiver,
                                     const char* soundpack_id);
    void(CLAP_ABI* set_flags)(const clap_preset_discovery_metadata_receiver* receiver,
                              std::uint32_t flags);
    void(CLAP_ABI* add_creator)(const clap_preset_discovery_metadata_receiver* receiver,
                                const char* creator);
    void(CLAP_ABI* set_description)(const clap_preset_discovery_metadata_receiver* receiver,
                                    const char* description);
    void(CLAP_ABI* set_timestamps)(const clap_preset_discovery_metadata_receiver* receiver,
                                   clap_timestamp creation_time, clap_timestamp modification_time);
    void(CLAP_ABI* add_feature)(const clap_preset_discovery_metadata_receiver* receiver,
                                const char* feature);
    void(CLAP_ABI* add_extra_info)(const clap_preset_discovery_metadata_receiver* receiver,
                                   const char* key, const char* value);
};

// The extension has no dot; empty or null matches every file.
struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;
    const char* file_extension;
};

struct clap_preset_discovery_location {
    std::uint32_t flags;
    const char* name;
    std::uint32_t kind;
    const char* location;
};

struct clap_preset_discovery_soundpack {
    std::uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
};

struct clap_preset_discovery_provider_descriptor {
    ::clap_version clap_version; // qualified: the member has the type's name
    const char* id;
    const char* name;
    const char* vendor;
};

struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor* desc;
    void* provider_data;
    // Declares filetypes, locations and soundpacks to the indexer.
    bool(CLAP_ABI* init)(const clap_preset_discovery_provider* provider);
    void(CLAP_ABI* destroy)(const clap_preset_discovery_provider* provider);
    bool(CLAP_ABI* get_metadata)(const clap_preset_discovery_provider* provider,
                                 std::uint32_t location_kind, const char* location,
                                 const clap_preset_discovery_metadata_receiver* receiver);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_provider* provider,
                                         const char* extension_id);
};

struct clap_preset_discovery_indexer {
    ::clap_version clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_filetype* filetype);
    bool(CLAP_ABI* declare_location)(const clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_location* location);
    bool(CLAP_ABI* declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                                      const clap_preset_discovery_soundpack* soundpack);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_indexer* indexer,
                                         const char* extension_id);
};

struct clap_preset_discovery_factory {
    std::uint32_t(CLAP_ABI* count)(const clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor*(CLAP_ABI* get_descriptor)(
        const clap_preset_discovery_factory* factory, std::uint32_t index);
    // Must not call back into the indexer.
    const clap_preset_discovery_provider*(CLAP_ABI* create)(
        const clap_preset_discovery_factory* factory, const clap_preset_discovery_indexer* indexer,
        const char* provider_id);
};

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_universal_plugin_id) == byLayout(16, 8, 8));
static_assert(sizeof(clap_preset_discovery_metadata_receiver) == byLayout(88, 44, 44));
static_assert(offsetof(clap_preset_discovery_metadata_receiver, add_extra_info) ==
              byLayout(80, 40, 40));
static_assert(sizeof(clap_preset_discovery_location) == byLayout(32, 16, 16));
static_assert(offsetof(clap_preset_discovery_location, kind) == byLayout(16, 8, 8));
static_assert(sizeof(clap_preset_discovery_soundpack) == byLayout(64, 40, 36));
static_assert(sizeof(clap_preset_discovery_provider_descriptor) == byLayout(40, 24, 24));
static_assert(sizeof(clap_preset_discovery_provider) == byLayout(48, 24, 24));
static_assert(sizeof(clap_preset_discovery_indexer) == byLayout(88, 48, 48));
static_assert(offsetof(clap_preset_discovery_indexer, indexer_data) == byLayout(48, 28, 28));
static_assert(sizeof(clap_preset_discovery_factory) == byLayout(24, 12, 12));
} // namespace mellix::abi::clap::layout
