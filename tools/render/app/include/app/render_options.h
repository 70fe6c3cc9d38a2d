// Everything a render is told on the command line, once parsed, and the
// command line that says it again (for batch workers).
#pragma once

#include "media/audio_file.h"

#include <optional>
#include <string>
#include <vector>

namespace mellix::render {

struct RenderOptions {
    std::string pluginPath;
    std::vector<std::string> settings; // "NAME=VALUE[@TIME]" or "INDEX=VALUE[@TIME]", in order
    std::string presetIn;              // --preset
    std::string presetOut;             // --save-preset
    std::optional<SampleFormat> bits;  // unset: 32-bit float, or the best the format holds
    std::string bitsText;              // as given
    bool doublePrecision = false;
    int blockSize = 512;
    double tailSeconds = 0.0;
    std::string plotPath;
    std::string outputType; // --type: what "-" as OUT writes, wav (when empty) or raw
    // --input-type raw with --input-rate, --input-channels, --input-bits:
    // inputs are headerless samples; rawInput holds them once checked.
    std::string inputType;
    int inputRate = 0;
    int inputChannels = 0;
    std::string inputBitsText;
    std::optional<RawInputFormat> rawInput;
    bool quiet = false;
    bool progress = true;     // the bar; batch workers that run side by side draw none
    bool batchWorker = false; // started by a batch for one of its files

    bool operator==(const RenderOptions&) const = default;
};

// The options as command-line arguments (no program name, no files) that
// parse back to the same options.
std::vector<std::string> renderArguments(const RenderOptions& options);

} // namespace mellix::render
