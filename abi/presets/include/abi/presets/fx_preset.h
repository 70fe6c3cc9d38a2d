// The VST 2.4 preset files whole: .fxp (one program) and .fxb (a bank), each
// as a parameter list or an opaque chunk, read into a structure with every
// field checked, and written back. Knows nothing of hosts or plug-ins: bytes
// in, structure out, and back. The layout itself is fx_layout.h.
//
// Header only, beside the layout in abi/, for the same readers: the
// renderer, the preset file generator, the tests and the fuzzers.
#pragma once

#include "abi/bytes/byte_order.h"
#include "abi/presets/fx_layout.h"

#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mellix::abi {

class FxPresetError : public std::runtime_error {
  public:
    explicit FxPresetError(const std::string& message) : std::runtime_error(message) {}
};

enum class FxKind {
    ProgramParams, // 'FxCk': a program as its parameter values
    ProgramChunk,  // 'FPCh': a program as the plug-in's opaque chunk
    BankPrograms,  // 'FxBk': a bank as a list of 'FxCk' programs
    BankChunk,     // 'FBCh': a bank as the plug-in's opaque chunk
};

struct FxProgram {
    std::string name; // at most 27 characters survive a write
    std::vector<float> params;
};

struct FxPreset {
    FxKind kind = FxKind::ProgramChunk;
    std::int32_t fxId = 0;           // the plug-in's unique id
    std::int32_t fxVersion = 0;      // the plug-in's version
    std::int32_t formatVersion = 1;  // programs: 1; banks: 1, or 2 with currentProgram
    std::int32_t currentProgram = 0; // banks of format version 2
    FxProgram program;               // ProgramParams; ProgramChunk uses only the name
    std::vector<FxProgram> programs; // BankPrograms
    std::vector<std::uint8_t> chunk; // ProgramChunk, BankChunk
    // The count field of the chunk forms: the plug-in's number of parameters
    // (program) or programs (bank). The list forms count what they hold.
    std::int32_t chunkCount = 0;
};

inline constexpr std::size_t kFxProgramNameSize = fxp::kProgramNameSize;

namespace fxp::detail {

// A file of more values than this is damaged, not large.
inline constexpr std::int64_t kMaxCount = 1 << 20;

inline std::string codeText(std::uint32_t code) {
    unsigned char bytes[4];
    storeBigEndian(code, bytes);
    std::string text;
    for (const unsigned char c : bytes)
        text += std::isprint(c) ? static_cast<char>(c) : '?';
    return "'" + text + "'";
}

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : data(bytes) {}

    std::size_t offset() const { return at; }
    std::size_t remaining() const { return data.size() - at; }

    void need(std::size_t count, const char* what) const {
        if (remaining() < count)
            throw FxPresetError("truncated: the file ends inside " + std::string(what) + " (" +
                                std::to_string(data.size()) + " bytes)");
    }
    std::uint32_t u32(const char* what) {
        need(4, what);
        const std::uint32_t value = loadBigEndian<std::uint32_t>(data.data() + at);
        at += 4;
        return value;
    }
    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }
    float f32(const char* what) { return std::bit_cast<float>(u32(what)); }
    std::string name() {
        need(kProgramNameSize, "the program name");
        std::string text;
        for (std::size_t i = 0; i < kProgramNameSize && data[at + i] != 0; ++i)
            text += static_cast<char>(data[at + i]);
        at += kProgramNameSize;
        return text;
    }
    std::vector<std::uint8_t> bytes(std::size_t count, const char* what) {
        need(count, what);
        std::vector<std::uint8_t> out(data.begin() + static_cast<std::ptrdiff_t>(at),
                                      data.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
        return out;
    }
    void skip(std::size_t count, const char* what) {
        need(count, what);
        at += count;
    }

  private:
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

struct Header {
    std::uint32_t fxMagic;
    std::int32_t version;
    std::int32_t fxId;
    std::int32_t fxVersion;
    std::int32_t count;
    std::size_t end; // offset just past the record, from byteSize
};

// Reads the common header of a record starting at the reader's position and
// checks its byte size against what the file holds.
inline Header readHeader(Reader& in) {
    const std::size_t start = in.offset();
    const std::uint32_t magic = in.u32("the header");
    if (magic != kChunkMagic)
        throw FxPresetError("wrong magic " + codeText(magic) + " (a preset starts with 'CcnK')");
    const std::uint32_t byteSize = in.u32("the header");
    Header h{};
    h.fxMagic = in.u32("the header");
    h.version = in.i32("the header");
    h.fxId = in.i32("the header");
    h.fxVersion = in.i32("the header");
    h.count = in.i32("the header");
    h.end = start + 8 + byteSize;
    if (byteSize < kHeaderSize - 8)
        throw FxPresetError("malformed: byte size " + std::to_string(byteSize) +
                            " is smaller than the header");
    const std::size_t available = in.offset() + in.remaining() - start;
    if (8 + std::size_t{byteSize} > available)
        throw FxPresetError("truncated: the header promises " + std::to_string(byteSize + 8ull) +
                            " bytes, the file holds " + std::to_string(available));
    return h;
}

inline void expectEnd(const Reader& in, const Header& h, const char* what) {
    if (in.offset() != h.end)
        throw FxPresetError("malformed: the byte size does not match the " + std::string(what) +
                            " it holds");
}

inline FxProgram readParamsBody(Reader& in, const Header& h) {
    if (h.count < 0 || h.count > kMaxCount)
        throw FxPresetError("malformed: " + std::to_string(h.count) + " parameters");
    FxProgram program;
    program.name = in.name();
    program.params.reserve(static_cast<std::size_t>(h.count));
    for (std::int32_t i = 0; i < h.count; ++i)
        program.params.push_back(in.f32("the parameter values"));
    expectEnd(in, h, "parameter values");
    return program;
}

inline std::vector<std::uint8_t> readChunkBody(Reader& in, const Header& h) {
    const std::uint32_t size = in.u32("the chunk size");
    if (size > in.remaining())
        throw FxPresetError("truncated: the chunk size says " + std::to_string(size) + " bytes, " +
                            std::to_string(in.remaining()) + " follow");
    std::vector<std::uint8_t> chunk = in.bytes(size, "the chunk");
    expectEnd(in, h, "chunk");
    return chunk;
}

class Writer {
  public:
    void u32(std::uint32_t value) {
        out.resize(out.size() + 4);
        storeBigEndian(value, out.data() + out.size() - 4);
    }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
    void name(const std::string& text) {
        for (std::size_t i = 0; i < kProgramNameSize; ++i)
            out.push_back(i + 1 < kProgramNameSize && i < text.size()
                              ? static_cast<std::uint8_t>(text[i])
                              : 0);
    }
    void zeros(std::size_t count) { out.insert(out.end(), count, 0); }
    void bytes(const std::vector<std::uint8_t>& data) {
        out.insert(out.end(), data.begin(), data.end());
    }
    // Starts a record; finish() fills in its byte size.
    std::size_t begin(std::uint32_t fxMagic, std::int32_t version, std::int32_t fxId,
                      std::int32_t fxVersion, std::int32_t count) {
        const std::size_t start = out.size();
        u32(kChunkMagic);
        u32(0);
        u32(fxMagic);
        i32(version);
        i32(fxId);
        i32(fxVersion);
        i32(count);
        return start;
    }
    void finish(std::size_t start) {
        const auto size = static_cast<std::uint32_t>(out.size() - start - 8);
        storeBigEndian(size, out.data() + start + kByteSizeAt);
    }
    std::vector<std::uint8_t> out;
};

inline std::int32_t countOf(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw FxPresetError("too many values for a preset file");
    return static_cast<std::int32_t>(size);
}

inline void writeParamsProgram(Writer& w, const FxPreset& p, const FxProgram& program) {
    const std::size_t start =
        w.begin(kProgramParams, 1, p.fxId, p.fxVersion, countOf(program.params.size()));
    w.name(program.name);
    for (float value : program.params)
        w.f32(value);
    w.finish(start);
}

} // namespace fxp::detail

// Whether the bytes begin like a preset file (so are not a raw chunk).
inline bool startsLikeFxPreset(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && loadBigEndian<std::uint32_t>(bytes.data()) == fxp::kChunkMagic;
}

// Parses a whole file; throws FxPresetError naming what is wrong.
inline FxPreset readFxPreset(std::span<const std::uint8_t> bytes) {
    using namespace fxp;
    using namespace fxp::detail;
    Reader in(bytes);
    const Header h = readHeader(in);
    FxPreset p;
    p.fxId = h.fxId;
    p.fxVersion = h.fxVersion;
    p.formatVersion = h.version;
    const bool bank = h.fxMagic == kBankPrograms || h.fxMagic == kBankChunk;
    if (h.fxMagic != kProgramParams && h.fxMagic != kProgramChunk && !bank)
        throw FxPresetError("unknown preset type " + codeText(h.fxMagic) +
                            " (expected 'FxCk', 'FPCh', 'FxBk' or 'FBCh')");
    if (h.version < 1 || h.version > (bank ? 2 : 1))
        throw FxPresetError("unsupported format version " + std::to_string(h.version));

    if (h.fxMagic == kProgramParams) {
        p.kind = FxKind::ProgramParams;
        p.program = readParamsBody(in, h);
    } else if (h.fxMagic == kProgramChunk) {
        p.kind = FxKind::ProgramChunk;
        p.chunkCount = h.count;
        p.program.name = in.name();
        p.chunk = readChunkBody(in, h);
    } else {
        if (h.version == 2) {
            p.currentProgram = in.i32("the bank header");
            in.skip(kBankReservedSize - 4, "the bank header");
        } else {
            in.skip(kBankReservedSize, "the bank header");
        }
        if (h.fxMagic == kBankChunk) {
            p.kind = FxKind::BankChunk;
            p.chunkCount = h.count;
            p.chunk = readChunkBody(in, h);
        } else {
            p.kind = FxKind::BankPrograms;
            if (h.count < 0 || h.count > kMaxCount)
                throw FxPresetError("malformed: " + std::to_string(h.count) + " programs");
            for (std::int32_t i = 0; i < h.count; ++i) {
                const Header ph = readHeader(in);
                if (ph.fxMagic != kProgramParams)
                    throw FxPresetError("malformed: program " + std::to_string(i + 1) +
                                        " of the bank is " + codeText(ph.fxMagic) + ", not 'FxCk'");
                if (ph.fxId != h.fxId)
                    throw FxPresetError("malformed: program " + std::to_string(i + 1) +
                                        " of the bank is for another plug-in");
                p.programs.push_back(readParamsBody(in, ph));
            }
            expectEnd(in, h, "programs");
        }
    }
    if (in.remaining() != 0)
        throw FxPresetError("malformed: " + std::to_string(in.remaining()) +
                            " bytes follow the preset");
    return p;
}

inline std::vector<std::uint8_t> writeFxPreset(const FxPreset& p) {
    using namespace fxp;
    using namespace fxp::detail;
    Writer w;
    switch (p.kind) {
    case FxKind::ProgramParams:
        writeParamsProgram(w, p, p.program);
        break;
    case FxKind::ProgramChunk: {
        const std::size_t start = w.begin(kProgramChunk, 1, p.fxId, p.fxVersion, p.chunkCount);
        w.name(p.program.name);
        w.i32(countOf(p.chunk.size()));
        w.bytes(p.chunk);
        w.finish(start);
        break;
    }
    case FxKind::BankPrograms:
    case FxKind::BankChunk: {
        const bool chunked = p.kind == FxKind::BankChunk;
        const std::int32_t count = chunked ? p.chunkCount : countOf(p.programs.size());
        const std::int32_t version = p.formatVersion == 2 ? 2 : 1;
        const std::size_t start =
            w.begin(chunked ? kBankChunk : kBankPrograms, version, p.fxId, p.fxVersion, count);
        if (version == 2) {
            w.i32(p.currentProgram);
            w.zeros(kBankReservedSize - 4);
        } else {
            w.zeros(kBankReservedSize);
        }
        if (chunked) {
            w.i32(countOf(p.chunk.size()));
            w.bytes(p.chunk);
        } else {
            for (const FxProgram& program : p.programs)
                writeParamsProgram(w, p, program);
        }
        w.finish(start);
        break;
    }
    }
    return std::move(w.out);
}

} // namespace mellix::abi
