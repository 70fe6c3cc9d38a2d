/*
 * Turns parameter values into bytes and back by shifting each float's bit pattern through a 32-bit
 * integer, so the layout does not depend on the machine's byte order. Encoding writes the values
 * as they are, while decoding limits them, so a value outside 0..1 does not survive a round trip.
 */
#include "model/state_codec.h"

#include <cstdint>
#include <cstring>

namespace mellix {

namespace {

// 0.5f has the bits 0x3F000000 and is stored as 00 00 00 3F.
void storeLittleEndian(float value, unsigned char* bytes) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float loadLittleEndian(const unsigned char* bytes) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Negative zero is not below zero, so it keeps its sign.
float limitToUnit(float value) {
    if (value < 0.0f)
        return 0.0f;
    if (1.0f < value)
        return 1.0f;
    return value;
}

StateChunk encodeState(const ParameterValues& values) {
    StateChunk chunk{};
    for (std::size_t i = 0; i < values.size(); ++i)
        storeLittleEndian(values[i], chunk.data() + 4 * i);
    return chunk;
}

std::optional<ParameterValues> decodeState(const void* data, std::size_t byteSize) {
    if (data == nullptr || byteSize < kChunkSize)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    ParameterValues values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = limitToUnit(loadLittleEndian(bytes + 4 * i));
    return values;
}

} // namespace mellix
