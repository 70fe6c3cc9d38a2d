// The fmt chunk of a float WAV file as readers expect it. libsndfile writes
// WAVE_FORMAT_IEEE_FLOAT with the 16-byte fmt chunk of PCM, without the
// cbSize field that every non-PCM format carries (sox warns "wave header
// missing extended part of fmt chunk"). This rewrites the header in place:
// fmt grows to 18 bytes (cbSize 0), a fact chunk is added if missing, and the
// room is taken from libsndfile's PAD (or JUNK) chunk, so the audio stays at
// its offset; without room, the audio moves back, byte for byte unchanged.
#pragma once

#include <string>

namespace mellix::render {

// Extends the header of the RIFF WAVE file at `path` when its format is IEEE
// float with a short fmt chunk; true when it changed the file. Files of any
// other kind are left alone. Throws RenderError when the file cannot be
// read or written.
bool extendFloatWavHeader(const std::string& path);

} // namespace mellix::render
