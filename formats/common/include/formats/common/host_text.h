// Copying a text into a host buffer: at most `limit` characters, zero bytes
// up to the limit, and a zero at index `limit`. Exactly limit + 1 bytes are
// written, so hosts can rely on the documented buffer sizes and nothing more.
#pragma once

#include <cstddef>

namespace mellix::formats {

inline void copyHostText(char* destination, const char* source, std::size_t limit) {
    std::size_t i = 0;
    for (; i < limit && source[i] != '\0'; ++i)
        destination[i] = source[i];
    for (; i <= limit; ++i)
        destination[i] = '\0';
}

} // namespace mellix::formats
