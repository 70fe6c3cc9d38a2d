/*
 * Loads a small AIFF-C file whole, walks its chunks, edits the sizes in memory and writes the
 * buffer back. COMM has to come before SSND, because the walk ends at the first SSND. Each refusal
 * comes before the file is opened for writing, so it leaves the file's bytes alone.
 */
#include "aiff_short_float.h"

#include "abi/bytes/byte_order.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace mellix::render {

namespace {

// Only the tiny files this happens to are read whole.
constexpr std::size_t kMaxFileBytes = 1 << 16;

std::uint32_t load(const std::vector<unsigned char>& b, std::size_t at) {
    return abi::loadBigEndian<std::uint32_t>(b.data() + at);
}

void store(std::vector<unsigned char>& b, std::size_t at, std::uint32_t value) {
    abi::storeBigEndian(value, b.data() + at);
}

} // namespace

bool trimAiffFrames(const std::string& path, std::int64_t frames, std::int64_t bytesPerFrame) {
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (bytes.size() < 12 || bytes.size() > kMaxFileBytes ||
        std::memcmp(bytes.data(), "FORM", 4) != 0 || std::memcmp(bytes.data() + 8, "AIFC", 4) != 0)
        return false;
    // One stereo float frame is 1 * 8 = 8 bytes, which makes SSND's size 8 + 8 = 16.
    const auto audioBytes = static_cast<std::uint32_t>(frames * bytesPerFrame);
    bool framesSet = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = load(bytes, at + 4);
        if (std::memcmp(bytes.data() + at, "COMM", 4) == 0 && size >= 6 &&
            at + 8 + size <= bytes.size()) {
            // COMM's body starts with a 16-bit channel count, so the 32-bit frame count lies 2
            // bytes in.
            store(bytes, at + 8 + 2, static_cast<std::uint32_t>(frames));
            framesSet = true;
        } else if (std::memcmp(bytes.data() + at, "SSND", 4) == 0) {
            // Offset and block size, then the frames; everything after goes.
            const std::size_t end = at + 8 + 8 + audioBytes;
            if (!framesSet || size < 8 + audioBytes || end > bytes.size())
                return false;
            store(bytes, at + 4, 8 + audioBytes);
            // Chunks end on even offsets: an odd end gets one pad byte, which the FORM size counts
            // and SSND's own size does not.
            bytes.resize(end + (end & 1u));
            store(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(out);
        }
        at += 8 + std::size_t{size} + (size & 1u);
    }
    return false;
}

} // namespace mellix::render
