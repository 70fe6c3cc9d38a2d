// The state through the host's stream: exactly the model's 12-byte state,
// read from and written at wherever the stream stands (hosts put it inside a
// larger blob), never seeking and never reading to its end. A restore also
// takes a VST 2.4 preset stream (an fxp program or fxb bank in chunk form,
// with our unique id) and reads the 12 bytes inside it, so old projects and
// presets load.
#pragma once

#include "abi/vst3/stream.h"
#include "model/state_codec.h"

#include <optional>

namespace mellix::vst3 {

// The 12 bytes a stream holds, or none when it ends early, fails, or holds
// a preset of another plug-in or form; the stream is then left wherever the
// refused read stopped.
std::optional<StateChunk> readState(abi::vst3::IBStream* stream);

// Writes the 12 bytes; false when the stream takes fewer.
bool writeState(abi::vst3::IBStream* stream, const ParameterValues& values);

} // namespace mellix::vst3
