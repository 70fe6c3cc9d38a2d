// The interface's preset files: .fxp (one program) and .fxb (a bank), each as
// a parameter list or an opaque chunk. All fields are big-endian 32-bit.
// Knows nothing of hosts or plug-ins: bytes in, structure out, and back.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace mellix::render {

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

inline constexpr std::size_t kFxProgramNameSize = 28;

// Whether the bytes begin like a preset file (so are not a raw chunk).
bool startsLikeFxPreset(std::span<const std::uint8_t> bytes);
// Parses a whole file; throws FxPresetError naming what is wrong.
FxPreset readFxPreset(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> writeFxPreset(const FxPreset& preset);

} // namespace mellix::render
