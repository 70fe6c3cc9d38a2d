// Case-blind comparisons the renderer makes: file extensions and names.
#pragma once

#include <string>

namespace mellix::render {

// ASCII letters in lower case; other bytes unchanged.
std::string lowerCase(std::string text);
// The extension of `path` with its dot, in lower case: ".wav", or "".
std::string lowerExtension(const std::string& path);

} // namespace mellix::render
