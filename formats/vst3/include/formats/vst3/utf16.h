// The interface's UTF-16 texts. Ours are ASCII: each byte becomes one unit.
#pragma once

#include "abi/vst3/base.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace mellix::vst3 {

// At most `units` - 1 characters, then zero units up to `units`.
inline void copyUtf16(abi::vst3::char16* destination, std::string_view source, std::size_t units) {
    std::size_t i = 0;
    for (; i + 1 < units && i < source.size(); ++i)
        destination[i] = static_cast<abi::vst3::char16>(static_cast<unsigned char>(source[i]));
    for (; i < units; ++i)
        destination[i] = 0;
}

// A host's zero-terminated text within `units` units, as ASCII into `into`
// (which holds `units` bytes); none when it is longer or not ASCII.
inline std::optional<std::string_view> asciiOf(const abi::vst3::char16* text, char* into,
                                               std::size_t units) {
    if (text == nullptr)
        return std::nullopt;
    for (std::size_t i = 0; i < units; ++i) {
        if (text[i] == 0)
            return std::string_view(into, i);
        if (text[i] > 0x7F)
            return std::nullopt;
        into[i] = static_cast<char>(text[i]);
    }
    return std::nullopt;
}

} // namespace mellix::vst3
