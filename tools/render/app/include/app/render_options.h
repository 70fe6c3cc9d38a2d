// Everything a render is told on the command line, once parsed.
#pragma once

#include "audio_file.h"

#include <optional>
#include <string>
#include <vector>

namespace mellix::render {

struct RenderOptions {
    std::string pluginPath;
    std::vector<std::string> settings; // "NAME=VALUE" or "INDEX=VALUE", in order
    std::string presetIn;              // --preset
    std::string presetOut;             // --save-preset
    std::optional<SampleFormat> bits;  // unset: 32-bit float, or the best the format holds
    std::string bitsText;              // as given, for batch workers
    bool doublePrecision = false;
    int blockSize = 512;
    double tailSeconds = 0.0;
    std::string plotPath;
    bool quiet = false;
};

} // namespace mellix::render
