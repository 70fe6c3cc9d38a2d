#include "formats/vst3/state_stream.h"

#include "model/identity.h"
#include "model/state_codec.h"

#include <array>
#include <cstdint>

namespace mellix::vst3 {

namespace vst3 = abi::vst3;

namespace {

// Streams may hand out fewer bytes per call than asked: loop until the count
// is met, stop at the first call that moves nothing or fails.
bool readExactly(vst3::IBStream& stream, unsigned char* into, vst3::int32 size) {
    vst3::int32 done = 0;
    while (done < size) {
        vst3::int32 got = 0;
        if (stream.read(into + done, size - done, &got) != vst3::kResultOk || got <= 0 ||
            got > size - done)
            return false;
        done += got;
    }
    return true;
}

std::uint32_t bigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

constexpr std::uint32_t code(const char (&text)[5]) {
    return (std::uint32_t{static_cast<unsigned char>(text[0])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(text[1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(text[2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(text[3])};
}

// The preset files' fixed header after 'CcnK': byteSize, fxMagic, version,
// fxID, fxVersion. Then, before the chunk size: a program's count and 28-byte
// name, or a bank's count and 128 reserved bytes.
constexpr vst3::int32 kPresetHeaderRest = 20;
constexpr vst3::int32 kProgramPrefix = 4 + 28;
constexpr vst3::int32 kBankPrefix = 4 + 128;

// Our own state never starts with these bytes: read as a little-endian float
// they are about 1.56e7, and saved values lie within 0..1 (or are NaN).
std::optional<ParameterValues> readPreset(vst3::IBStream& stream) {
    std::array<unsigned char, kPresetHeaderRest> header{};
    if (!readExactly(stream, header.data(), kPresetHeaderRest))
        return std::nullopt;
    const std::uint32_t fxMagic = bigEndian(&header[4]);
    const std::uint32_t fxId = bigEndian(&header[12]);
    if (fxId != static_cast<std::uint32_t>(kVst2UniqueId))
        return std::nullopt;
    vst3::int32 prefix = 0;
    if (fxMagic == code("FPCh"))
        prefix = kProgramPrefix;
    else if (fxMagic == code("FBCh"))
        prefix = kBankPrefix;
    else
        return std::nullopt; // parameter lists: the VST 2.4 build always saved chunks
    std::array<unsigned char, kBankPrefix + 4> skipped{};
    if (!readExactly(stream, skipped.data(), prefix + 4))
        return std::nullopt;
    const std::uint32_t chunkSize = bigEndian(&skipped[static_cast<std::size_t>(prefix)]);
    if (chunkSize < kChunkSize || chunkSize > 0x7FFFFFFFu)
        return std::nullopt;
    StateChunk chunk{};
    if (!readExactly(stream, chunk.data(), kChunkSize))
        return std::nullopt;
    return decodeState(chunk.data(), chunk.size());
}

} // namespace

std::optional<ParameterValues> readState(vst3::IBStream* stream) {
    if (stream == nullptr)
        return std::nullopt;
    StateChunk chunk{};
    if (!readExactly(*stream, chunk.data(), 4))
        return std::nullopt;
    if (bigEndian(chunk.data()) == code("CcnK"))
        return readPreset(*stream);
    if (!readExactly(*stream, chunk.data() + 4, kChunkSize - 4))
        return std::nullopt;
    return decodeState(chunk.data(), chunk.size());
}

bool writeState(vst3::IBStream* stream, const ParameterValues& values) {
    if (stream == nullptr)
        return false;
    StateChunk chunk = encodeState(values);
    vst3::int32 done = 0;
    while (done < static_cast<vst3::int32>(chunk.size())) {
        vst3::int32 put = 0;
        const vst3::int32 left = static_cast<vst3::int32>(chunk.size()) - done;
        if (stream->write(chunk.data() + done, left, &put) != vst3::kResultOk || put <= 0 ||
            put > left)
            return false;
        done += put;
    }
    return true;
}

} // namespace mellix::vst3
