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

// The values a block restores, each held to 0..1 (a NaN passes: both of the
// limit's tests are false for it). A missing or short block restores
// nothing, and nothing is read past its end; bytes past the twelfth are
// ignored.
std::optional<ParameterValues> decodeState(const void* data, std::size_t byteSize);

// Held to 0..1 as a restore does; NaN passes unchanged.
float limitToUnit(float value);

} // namespace mellix
