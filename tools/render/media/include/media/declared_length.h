// What a WAV or AIFF header promises, against what the file holds. libsndfile
// quietly shortens a data chunk that runs past the end of the file, so a
// file cut short would render as a shorter file without a word.
#pragma once

#include <cstdint>
#include <optional>

namespace mellix::render {

struct DeclaredData {
    std::uint64_t declared;  // bytes of audio the header states
    std::uint64_t available; // bytes that follow it in the file
};

// The data chunk of a RIFF/RIFX WAVE or an AIFF/AIFC file read from `fd` of
// `fileSize` bytes (not moving its offset), when the header states a size
// larger than the bytes that follow; nullopt for a complete file, for any
// other format and for the "unknown" sizes that streamed files carry.
std::optional<DeclaredData> truncatedData(int fd, std::uint64_t fileSize);

} // namespace mellix::render
