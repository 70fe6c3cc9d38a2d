// The factory presets over CLAP: the preset-discovery factory the entry hands
// out under both its ids, and the preset-load extension that applies a preset
// by its load key (the slug).
#pragma once

#include "abi/clap/preset_discovery.h"
#include "abi/clap/preset_load.h"

namespace mellix::clap {

inline constexpr char kFactoryLocationName[] = "Mellix factory presets";

extern const clap_preset_discovery_factory kPresetDiscoveryFactory;
extern const clap_plugin_preset_load kPresetLoad;

} // namespace mellix::clap
