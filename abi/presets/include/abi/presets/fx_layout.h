// The VST 2.4 preset files as bytes: .fxp, one program, and .fxb, a bank,
// each either a list of parameter values or the plug-in's opaque chunk.
// Every field is a big-endian 32-bit word, floats included; a program's name
// takes 28 bytes, NUL-padded. Offsets count from the start of a record.
//
// Here in abi/, header only, in a library of its own: the layout is part of
// what plug-ins and hosts exchange, and every reader and writer of it may
// include abi/: the VST3 adapter's import of VST 2.4 presets (it sees only
// model/, abi/ and formats/common/, and must still see nothing of the
// VST 2.4 ABI), the renderer, the preset file generator, the tests, and the
// host stacks, which see abi/ alone. The whole-file codec is fx_preset.h.
#pragma once

#include "abi/bytes/byte_order.h"

#include <cstddef>
#include <cstdint>

namespace mellix::abi::fxp {

constexpr std::uint32_t code(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(fourCharCode(a, b, c, d));
}

inline constexpr std::uint32_t kChunkMagic = code('C', 'c', 'n', 'K');
inline constexpr std::uint32_t kProgramParams = code('F', 'x', 'C', 'k'); // a program's values
inline constexpr std::uint32_t kProgramChunk = code('F', 'P', 'C', 'h');  // a program's chunk
inline constexpr std::uint32_t kBankPrograms = code('F', 'x', 'B', 'k');  // 'FxCk' programs
inline constexpr std::uint32_t kBankChunk = code('F', 'B', 'C', 'h');     // a bank's chunk

// The header every record starts with: chunkMagic, byteSize (the bytes after
// that field), fxMagic, version, fxID, fxVersion, then the count of
// parameters (programs) or programs (banks).
inline constexpr std::size_t kByteSizeAt = 4;
inline constexpr std::size_t kFxMagicAt = 8;
inline constexpr std::size_t kVersionAt = 12;
inline constexpr std::size_t kFxIdAt = 16;
inline constexpr std::size_t kFxVersionAt = 20;
inline constexpr std::size_t kCountAt = 24;
inline constexpr std::size_t kHeaderSize = 28;

// After the header, a program has its name; a bank 128 bytes, of which
// version 2 uses the first word for the current program.
inline constexpr std::size_t kProgramNameSize = 28;
inline constexpr std::size_t kBankReservedSize = 128;

// Where a chunk form holds its chunk's size (the chunk follows it); 0 for
// the list forms and anything else.
constexpr std::size_t chunkSizeAt(std::uint32_t fxMagic) {
    if (fxMagic == kProgramChunk)
        return kHeaderSize + kProgramNameSize;
    if (fxMagic == kBankChunk)
        return kHeaderSize + kBankReservedSize;
    return 0;
}

static_assert(chunkSizeAt(kProgramChunk) == 56 && chunkSizeAt(kBankChunk) == 156);

} // namespace mellix::abi::fxp
