// The plug-in extensions Mellix serves; every other id is answered null.
#pragma once

#include "abi/clap/audio_ports.h"
#include "abi/clap/params.h"
#include "abi/clap/state.h"

namespace mellix::clap {

extern const clap_plugin_audio_ports kAudioPorts;
extern const clap_plugin_params kParams;
extern const clap_plugin_state kState;

// The table for an extension id (exact match), or null.
const void* pluginExtension(const char* id);

} // namespace mellix::clap
