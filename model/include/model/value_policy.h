// What the model takes from a host: a parameter value, a saved state, a
// sample rate. Every format but VST 2.4 goes through these, so the same value
// or the same 12 bytes give the same parameters in each of them. (VST 2.4
// stores what its host sends as it comes, and restores its chunk by the
// chunk's own limit: decodeState.)
#pragma once

#include "model/parameters.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mellix {

// A value a host sends for parameter `index` (valid), held to the range the
// table declares, so that no value makes the output non-finite. A NaN gives
// none: the parameter keeps what it had. -0.0 and subnormals inside the
// range pass unchanged.
std::optional<double> heldToRangeDouble(std::int32_t index, double value);

// The same as the model stores it: a float.
std::optional<float> heldToRange(std::int32_t index, double value);

// The values the model's 12-byte state restores: each held as above, a NaN
// keeping its value in `current`. A missing or short block restores nothing,
// and nothing is read past its end; bytes past the twelfth are ignored.
std::optional<ParameterValues> restoreState(const void* data, std::size_t byteSize,
                                            const ParameterValues& current);

// The rate at which the chain is tuned, and at which a block runs when the
// host's rate is one it cannot run at.
inline constexpr float kFallbackSampleRate = 44100.0f;

// The host's sample rate as the processing path takes it: a float, as a VST
// 2.4 host sends it, so that every format gives the same bytes. None for a
// rate to refuse: zero, negative, not finite, or one a float holds only as
// zero or infinity.
std::optional<float> usableSampleRate(double rate);

// For formats that cannot refuse a rate: the usable rate, or the fallback.
float processingSampleRate(double rate);

} // namespace mellix
