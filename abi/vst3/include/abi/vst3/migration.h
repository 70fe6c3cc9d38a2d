// The published rule by which a VST3 class takes over from a VST 2.4
// plug-in: its class id is built from the VST 2.4 unique id and name, so a
// host that meets a project saved with the VST 2.4 build opens this class in
// its place.
#pragma once

#include "abi/bytes/byte_order.h"
#include "abi/vst3/base.h"

#include <array>

namespace mellix::abi::vst3 {

// The id's 16 bytes, read as four big-endian words: 'V', 'S' and a letter
// ('T' for a component, 'E' for a separate controller class), the 32-bit
// unique id, then the first nine bytes of the name in lower case, zero past
// its end.
constexpr std::array<uint32, 4> vst2MigrationWords(uint32 uniqueId, const char* name,
                                                   char letter = 'T') {
    unsigned char bytes[16] = {'V', 'S', static_cast<unsigned char>(letter)};
    storeBigEndian(uniqueId, bytes + 3);
    bool ended = false;
    for (int i = 0; i < 9; ++i) {
        char c = ended ? '\0' : name[i];
        ended = ended || c == '\0';
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        bytes[7 + i] = static_cast<unsigned char>(c);
    }
    std::array<uint32, 4> words{};
    for (std::size_t w = 0; w < 4; ++w)
        words[w] = loadBigEndian<uint32>(bytes + 4 * w);
    return words;
}

} // namespace mellix::abi::vst3
