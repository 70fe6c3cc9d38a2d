/*
 * Packs the parameter values into a chunk of little-endian floats, four bytes each in index order,
 * and unpacks them again. storedValues returns the floats just as the bytes hold them, and
 * decodeState builds on it by limiting each to 0..1.
 */
#include "model/state_codec.h"

#include "abi/bytes/byte_order.h"

namespace mellix {

namespace {

// Both tests are false for a NaN, which therefore passes.
float limitToUnit(float value) {
    if (value < 0.0f)
        return 0.0f;
    if (1.0f < value)
        return 1.0f;
    return value;
}

} // namespace

StateChunk encodeState(const ParameterValues& values) {
    StateChunk chunk{};
    for (std::size_t i = 0; i < values.size(); ++i)
        abi::storeLittleEndianFloat(values[i], chunk.data() + 4 * i);
    return chunk;
}

std::optional<ParameterValues> storedValues(const void* data, std::size_t byteSize) {
    // Only null or short data is refused; bytes after the last value are ignored. Value 1, for
    // example, comes from bytes 4 to 7.
    if (data == nullptr || byteSize < kChunkSize)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    ParameterValues values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = abi::loadLittleEndianFloat(bytes + 4 * i);
    return values;
}

std::optional<ParameterValues> decodeState(const void* data, std::size_t byteSize) {
    std::optional<ParameterValues> values = storedValues(data, byteSize);
    if (values)
        for (float& value : *values)
            value = limitToUnit(value);
    return values;
}

} // namespace mellix
