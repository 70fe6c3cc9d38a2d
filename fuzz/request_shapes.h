// What each dispatcher request carries in its pointer argument, as the
// interface defines it, so that the fuzzer hands over exactly that much
// memory: text buffers of the text limit + 1 bytes, input texts, slots for a
// returned pointer, and records of the interface's sizes.
#pragma once

#include "abi/vst2/vst_constants.h"

#include <cstddef>
#include <cstdint>

namespace mellix::fuzz {

enum class Argument {
    Record,     // a block the plug-in may read; `size` bytes
    OutputText, // a buffer for a text of at most `size` characters, then a zero
    InputText,  // a zero-terminated text from the host
    Slot,       // where the plug-in may store a pointer
    Chunk,      // a state block of the declared size in `value`
    Events,     // a list of event pointers
};

struct Shape {
    Argument kind;
    std::size_t size;
};

inline constexpr std::size_t kPointer = sizeof(void*);
// Record sizes of the interface, natural alignment.
inline constexpr std::size_t kPinPropertiesSize = 64 + 4 + 4 + 8 + 48;
inline constexpr std::size_t kParameterPropertiesSize = 12 + 64 + 20 + 8 + 8 + 24 + 16;
inline constexpr std::size_t kSpeakerPropertiesSize = 16 + 64 + 4 + 28;
inline constexpr std::size_t kSpeakerArrangementSize = 8 + 8 * kSpeakerPropertiesSize;
inline constexpr std::size_t kMidiProgramNameSize = 4 + 64 + 4 + 4 + 4;
inline constexpr std::size_t kMidiProgramCategorySize = 4 + 64 + 4 + 4;
inline constexpr std::size_t kMidiKeyNameSize = 4 + 4 + 64 + 4 + 4;
inline constexpr std::size_t kVariableIoSize = 4 * kPointer + 8;
inline constexpr std::size_t kPatchChunkInfoSize = 16 + 48;
inline constexpr std::size_t kEventSize = 32;
inline constexpr std::size_t kOfflineRecordSize = 512; // audio files and tasks, generously
inline constexpr std::size_t kErrorTextLimit = 256;
inline constexpr std::size_t kOpaqueSize = 64; // window handles, vendor blocks, unknowns

inline Shape shapeOf(std::int32_t opcode) {
    switch (opcode) {
    case effSetProgramName:
    case effString2Parameter:
    case effCanDo:
        return {Argument::InputText, 0};
    case effGetProgramName:
    case effGetProgramNameIndexed:
        return {Argument::OutputText, kVstMaxProgNameLen};
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        return {Argument::OutputText, kVstMaxParamStrLen};
    case effGetEffectName:
        return {Argument::OutputText, kVstMaxEffectNameLen};
    case effGetVendorString:
        return {Argument::OutputText, kVstMaxVendorStrLen};
    case effGetProductString:
    case effShellGetNextPlugin:
        return {Argument::OutputText, kVstMaxProductStrLen};
    case effGetErrorText:
        return {Argument::OutputText, kErrorTextLimit};
    case effEditGetRect:
    case effGetChunk:
    case effGetSpeakerArrangement:
        return {Argument::Slot, kPointer};
    case effSetChunk:
        return {Argument::Chunk, 0};
    case effProcessEvents:
        return {Argument::Events, 0};
    case effGetInputProperties:
    case effGetOutputProperties:
        return {Argument::Record, kPinPropertiesSize};
    case effGetParameterProperties:
        return {Argument::Record, kParameterPropertiesSize};
    case effSetSpeakerArrangement:
        return {Argument::Record, kSpeakerArrangementSize};
    case effGetMidiProgramName:
    case effGetCurrentMidiProgram:
        return {Argument::Record, kMidiProgramNameSize};
    case effGetMidiProgramCategory:
        return {Argument::Record, kMidiProgramCategorySize};
    case effGetMidiKeyName:
        return {Argument::Record, kMidiKeyNameSize};
    case effProcessVarIo:
        return {Argument::Record, kVariableIoSize};
    case effBeginLoadBank:
    case effBeginLoadProgram:
        return {Argument::Record, kPatchChunkInfoSize};
    case effOfflineNotify:
    case effOfflinePrepare:
    case effOfflineRun:
        return {Argument::Record, kOfflineRecordSize};
    default:
        return {Argument::Record, kOpaqueSize};
    }
}

} // namespace mellix::fuzz
