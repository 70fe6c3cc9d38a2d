// The plug-in extensions Mellix serves; every other id is answered null.
// Every entry of them answers a null or foreign record with its failure
// (0, false, or nothing done).
#pragma once

#include "abi/clap/audio_ports.h"
#include "abi/clap/params.h"
#include "abi/clap/state.h"

namespace mellix::clap {

// Main thread: one stereo port each way.
extern const clap_plugin_audio_ports kAudioPorts;
// Main thread, beside processing; flush on the audio thread while active.
extern const clap_plugin_params kParams;
// Main thread, beside processing: the model's 12-byte state.
extern const clap_plugin_state kState;

// The table for an extension id (exact match), or null.
const void* pluginExtension(const char* id);

} // namespace mellix::clap
