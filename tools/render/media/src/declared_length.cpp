/*
 * Detects a WAV or AIFF file that was cut short, where the audio chunk declares more bytes than
 * the file holds after that chunk's header. The container's magic picks the audio chunk id and the
 * byte order, then the chunk headers are walked until that id turns up. A complete file, an
 * unknown container or a failed read all give nullopt.
 */
#include "media/declared_length.h"

#include "abi/bytes/byte_order.h"

#include <array>
#include <cstring>
#include <unistd.h>

namespace mellix::render {

namespace {

// A header with more chunks before its audio than this is not worth reading.
constexpr int kMaxChunks = 4096;

// pread may return fewer bytes than asked for, hence the loop; reaching the end of the file early
// counts as failure.
bool readAt(int fd, std::uint64_t offset, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t field(const unsigned char* p, bool bigEndian) {
    return bigEndian ? abi::loadBigEndian<std::uint32_t>(p)
                     : abi::loadLittleEndian<std::uint32_t>(p);
}

} // namespace

std::optional<DeclaredData> truncatedData(int fd, std::uint64_t fileSize) {
    std::array<unsigned char, 12> head{};
    if (fileSize < head.size() || !readAt(fd, 0, head.data(), head.size()))
        return std::nullopt;
    const auto is = [&](const unsigned char* p, const char* id) {
        return std::memcmp(p, id, 4) == 0;
    };
    const char* dataId = nullptr;
    bool bigEndian = false;
    if ((is(head.data(), "RIFF") || is(head.data(), "RIFX")) && is(head.data() + 8, "WAVE")) {
        dataId = "data";
        bigEndian = is(head.data(), "RIFX");
    } else if (is(head.data(), "FORM") &&
               (is(head.data() + 8, "AIFF") || is(head.data() + 8, "AIFC"))) {
        dataId = "SSND";
        bigEndian = true;
    } else {
        return std::nullopt; // RF64, W64, FLAC, ...: sizes of their own
    }
    std::uint64_t at = head.size();
    for (int i = 0; i < kMaxChunks && at + 8 <= fileSize; ++i) {
        std::array<unsigned char, 8> chunk{};
        if (!readAt(fd, at, chunk.data(), chunk.size()))
            return std::nullopt;
        const std::uint32_t size = field(chunk.data() + 4, bigEndian);
        // The loop condition keeps at + 8 within fileSize, so this cannot wrap. With the chunk at
        // 36 in a 1000-byte file, 956 bytes are available, and a declared 2000 gives {2000, 956}.
        const std::uint64_t available = fileSize - (at + 8);
        if (is(chunk.data(), dataId)) {
            // 0 and all ones: a stream that could not go back to fill it in.
            if (size == 0 || size == 0xFFFFFFFFu || size <= available)
                return std::nullopt;
            return DeclaredData{size, available};
        }
        // Chunks are padded to an even length, so a size of 5 advances by 14. The 64-bit sum keeps
        // a huge size from wrapping back into the file.
        at += 8 + std::uint64_t{size} + (size & 1u);
    }
    return std::nullopt;
}

} // namespace mellix::render
