// libsndfile, told to leave out the PEAK chunk, pads the audio of a float
// AIFF file to the size that chunk would have taken: a file of one to three
// stereo frames reads back as four. This cuts such a file back to its frames.
#pragma once

#include <cstdint>
#include <string>

namespace mellix::render {

// Rewrites the AIFC file at `path` to hold `frames` frames of
// `bytesPerFrame` bytes, when its first SSND chunk holds more; false when the
// file is not laid out as expected (and is left as it was).
bool trimAiffFrames(const std::string& path, std::int64_t frames, std::int64_t bytesPerFrame);

} // namespace mellix::render
