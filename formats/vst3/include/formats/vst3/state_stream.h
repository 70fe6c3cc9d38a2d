// The state through the host's stream: exactly the 12 bytes of the VST 2.4
// chunk, read from and written at wherever the stream stands (hosts put it
// inside a larger blob), never seeking and never reading to its end. A
// restore also takes a VST 2.4 preset stream (an fxp program or fxb bank in
// chunk form, with our unique id) and applies its chunk as the VST 2.4
// build's setChunk does, so old projects and presets load.
#pragma once

#include "abi/vst3/stream.h"
#include "model/parameters.h"

#include <optional>

namespace mellix::vst3 {

// The values a stream restores, or none when it ends early, fails, or holds
// a preset of another plug-in or form; the stream is then left wherever the
// refused read stopped.
std::optional<ParameterValues> readState(abi::vst3::IBStream* stream);

// Writes the 12 bytes; false when the stream takes fewer.
bool writeState(abi::vst3::IBStream* stream, const ParameterValues& values);

} // namespace mellix::vst3
