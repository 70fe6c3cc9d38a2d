/*
 * Lower-cases text and file extensions, so "take.WAV" gives ".wav".
 */
#include "media/text_case.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace mellix::render {

std::string lowerCase(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string lowerExtension(const std::string& path) {
    return lowerCase(std::filesystem::path(path).extension().string());
}

} // namespace mellix::render
