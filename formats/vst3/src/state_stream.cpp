#include "formats/vst3/state_stream.h"

#include "abi/bytes/byte_order.h"
#include "abi/presets/fx_layout.h"
#include "model/identity.h"
#include "model/state_codec.h"

#include <array>
#include <cstdint>

namespace mellix::vst3 {

namespace vst3 = abi::vst3;
namespace fxp = abi::fxp;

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

// Our own state never starts with these bytes: read as a little-endian float
// they are about 1.56e7, and saved values lie within 0..1. The magic is
// read; the header up to the count comes next, for the plug-in's id and the
// form, then the rest up to the chunk, of which the first 12 bytes are the
// model's state.
std::optional<StateChunk> readPreset(vst3::IBStream& stream) {
    std::array<unsigned char, fxp::chunkSizeAt(fxp::kBankChunk) + 4> file{};
    const auto readTo = [&](std::size_t from, std::size_t to) {
        return readExactly(stream, file.data() + from, static_cast<vst3::int32>(to - from));
    };
    if (!readTo(fxp::kByteSizeAt, fxp::kCountAt))
        return std::nullopt;
    if (abi::loadBigEndian<std::uint32_t>(&file[fxp::kFxIdAt]) !=
        static_cast<std::uint32_t>(kVst2UniqueId))
        return std::nullopt;
    // Zero for parameter lists: the VST 2.4 build always saved chunks.
    const std::size_t chunkSizeAt =
        fxp::chunkSizeAt(abi::loadBigEndian<std::uint32_t>(&file[fxp::kFxMagicAt]));
    if (chunkSizeAt == 0 || !readTo(fxp::kCountAt, chunkSizeAt + 4))
        return std::nullopt;
    const std::uint32_t chunkSize = abi::loadBigEndian<std::uint32_t>(&file[chunkSizeAt]);
    if (chunkSize < kChunkSize || chunkSize > 0x7FFFFFFFu)
        return std::nullopt;
    StateChunk chunk{};
    if (!readExactly(stream, chunk.data(), kChunkSize))
        return std::nullopt;
    return chunk;
}

} // namespace

std::optional<StateChunk> readState(vst3::IBStream* stream) {
    if (stream == nullptr)
        return std::nullopt;
    StateChunk chunk{};
    if (!readExactly(*stream, chunk.data(), 4))
        return std::nullopt;
    if (abi::loadBigEndian<std::uint32_t>(chunk.data()) == fxp::kChunkMagic)
        return readPreset(*stream);
    if (!readExactly(*stream, chunk.data() + 4, kChunkSize - 4))
        return std::nullopt;
    return chunk;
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
