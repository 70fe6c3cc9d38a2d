// The saved state: the three parameter values as 12 bytes, little-endian
// 32-bit floats in index order, no header. Hosts keep it in projects and
// presets, so the layout never changes.
#pragma once

#include "parameters.h"

#include <array>
#include <cstddef>
#include <optional>

namespace mellix {

inline constexpr std::size_t kChunkSize = 12;

using StateChunk = std::array<unsigned char, kChunkSize>;

StateChunk encodeState(const ParameterValues& values);

// The three floats a block holds, bit for bit. A missing or short block
// holds none, and nothing is read past its end; bytes past the twelfth are
// ignored. What a format restores from them is restoreState
// (model/value_policy.h), or decodeState for VST 2.4.
std::optional<ParameterValues> storedValues(const void* data, std::size_t byteSize);

// The values a VST 2.4 chunk restores: each held to 0..1 by two strict
// comparisons, so that a NaN passes and -0.0 stays. Blocks as above.
std::optional<ParameterValues> decodeState(const void* data, std::size_t byteSize);

} // namespace mellix
