/*
 * Rewrites the header of a float WAV in place, so that its 16-byte format chunk becomes an 18-byte
 * one and a fact chunk is present. The chunks before the audio are read into memory and rebuilt
 * there, taking the extra bytes from padding chunks where possible. Only if the result is still
 * longer does the audio move towards the end of the file. A file that does not fit the expected
 * shape is left untouched and gives false, while failed I/O throws RenderError.
 */
#include "media/float_wav_header.h"

#include "abi/bytes/byte_order.h"
#include "render/render_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mellix::render {

namespace {

// The chunks before the audio fit in this; a longer header is not libsndfile's.
constexpr std::size_t kMaxHeaderBytes = 1 << 16;
constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint32_t kPcmFmtBytes = 16;
constexpr std::uint32_t kExtendedFmtBytes = 18;
constexpr std::size_t kFactChunkBytes = 12;

std::uint32_t load32(const unsigned char* p) {
    return abi::loadLittleEndian<std::uint32_t>(p);
}
std::uint16_t load16(const unsigned char* p) {
    return abi::loadLittleEndian<std::uint16_t>(p);
}
void append32(std::vector<unsigned char>& out, std::uint32_t value) {
    unsigned char b[4];
    abi::storeLittleEndian(value, b);
    out.insert(out.end(), b, b + 4);
}
// Copies exactly four bytes and needs no terminator, so it also takes an id straight from raw
// chunk bytes.
void appendId(std::vector<unsigned char>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

class File {
  public:
    // If opening fails, the constructor throws and the destructor does not run, so close never
    // sees a negative descriptor. The message needs name, which is declared before fd and so is
    // already set.
    explicit File(const std::string& path)
        : name(path), fd(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        if (fd < 0)
            fail("cannot open");
    }
    ~File() { close(fd); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t size() const {
        struct stat st {};
        if (fstat(fd, &st) != 0)
            fail("cannot read");
        return static_cast<std::uint64_t>(st.st_size);
    }
    void read(std::uint64_t at, unsigned char* out, std::size_t n) const {
        for (std::size_t done = 0; done < n;) {
            const ssize_t got = pread(fd, out + done, n - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before n bytes were read, which is an error here: callers
            // get the full count or an exception.
            if (got <= 0)
                fail("cannot read");
            done += static_cast<std::size_t>(got);
        }
    }
    void write(std::uint64_t at, const unsigned char* in, std::size_t n) const {
        for (std::size_t done = 0; done < n;) {
            const ssize_t put = pwrite(fd, in + done, n - done, static_cast<off_t>(at + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                fail("cannot write");
            done += static_cast<std::size_t>(put);
        }
    }
    // Moves bytes [from, end) `by` bytes later, last block first.
    void shiftTail(std::uint64_t from, std::uint64_t end, std::uint64_t by) const {
        std::vector<unsigned char> block(1 << 20);
        // Working backwards, each write lands only on its own block or on bytes already moved.
        // Going forwards would overwrite data not yet read. For the range 44 to 2000044, the first
        // block starts at 951468 and the second covers the remaining 951424 bytes.
        for (std::uint64_t stop = end; stop > from;) {
            const std::uint64_t n = std::min<std::uint64_t>(block.size(), stop - from);
            stop -= n;
            read(stop, block.data(), static_cast<std::size_t>(n));
            write(stop + by, block.data(), static_cast<std::size_t>(n));
        }
    }

  private:
    [[noreturn]] void fail(const char* what) const {
        throw RenderError(std::string(what) + " " + name + ": " + std::strerror(errno));
    }
    std::string name;
    int fd;
};

} // namespace

bool extendFloatWavHeader(const std::string& path) {
    const File file(path);
    const std::uint64_t fileSize = file.size();
    std::vector<unsigned char> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kMaxHeaderBytes)));
    file.read(0, head.data(), head.size());
    if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "WAVE", 4) != 0)
        return false;

    // The chunks up to the audio, as they are.
    struct Chunk {
        std::size_t at;
        std::uint32_t size;
    };
    std::vector<Chunk> chunks;
    // Chunks start at 12 or later, so 0 can stand for "not found" in both data and fmt.
    std::size_t data = 0;
    std::size_t fmt = 0;
    bool fact = false;
    for (std::size_t at = 12; at + 8 <= head.size();) {
        const std::uint32_t size = load32(head.data() + at + 4);
        // Tested before the size check below, because the audio itself may run far beyond the
        // bytes held in head.
        if (std::memcmp(head.data() + at, "data", 4) == 0) {
            data = at;
            break;
        }
        if (at + 8 + std::size_t{size} > head.size())
            return false;
        if (std::memcmp(head.data() + at, "fmt ", 4) == 0)
            fmt = at;
        if (std::memcmp(head.data() + at, "fact", 4) == 0)
            fact = true;
        chunks.push_back({at, size});
        at += 8 + std::size_t{size} + (size & 1u);
    }
    // Requiring exactly 16 format bytes also means a file that was already extended is refused, so
    // a second call changes nothing.
    if (data == 0 || fmt == 0 || load32(head.data() + fmt + 4) != kPcmFmtBytes ||
        load16(head.data() + fmt + 8) != kIeeeFloat)
        return false;

    // What the new chunks need beyond the old, taken from padding first.
    std::size_t needed = (kExtendedFmtBytes - kPcmFmtBytes) + (fact ? 0 : kFactChunkBytes);
    const std::uint16_t blockAlign = load16(head.data() + fmt + 8 + 12);
    const std::uint32_t dataBytes = load32(head.data() + data + 4);
    std::vector<unsigned char> rebuilt;
    for (const Chunk& c : chunks) {
        const unsigned char* at = head.data() + c.at;
        const std::size_t whole = 8 + std::size_t{c.size} + (c.size & 1u);
        if (c.at == fmt) {
            appendId(rebuilt, "fmt ");
            append32(rebuilt, kExtendedFmtBytes);
            rebuilt.insert(rebuilt.end(), at + 8, at + 8 + kPcmFmtBytes);
            rebuilt.push_back(0); // cbSize: no more format bytes
            rebuilt.push_back(0);
            if (!fact) {
                appendId(rebuilt, "fact");
                append32(rebuilt, 4);
                // The fact chunk holds the number of sample frames: 8000 data bytes at 8 bytes per
                // frame give 1000. A zero blockAlign would otherwise divide by zero.
                append32(rebuilt, blockAlign != 0 ? dataBytes / blockAlign : 0);
            }
            continue;
        }
        const bool padding = std::memcmp(at, "PAD ", 4) == 0 || std::memcmp(at, "JUNK", 4) == 0;
        if (padding && needed > 0) {
            // An even number of bytes, or the whole chunk.
            const std::size_t take = whole <= needed ? whole : std::min(needed, whole - 8);
            needed -= take;
            if (take == whole)
                continue;
            const std::size_t left = whole - 8 - take;
            appendId(rebuilt, reinterpret_cast<const char*>(at));
            append32(rebuilt, static_cast<std::uint32_t>(left));
            rebuilt.insert(rebuilt.end(), left, 0);
            continue;
        }
        // The pad byte is within head too, because the data chunk was found after this one.
        rebuilt.insert(rebuilt.end(), at, at + whole);
    }

    const std::size_t oldBytes = data - 12;
    if (rebuilt.size() > oldBytes) {
        // No padding to take from: everything from the data chunk on moves.
        const std::size_t by = rebuilt.size() - oldBytes;
        // The tail has to move before the header is written, or the longer header would overwrite
        // the start of the data chunk. With only a format chunk, data is at 36, 24 old bytes
        // become 38, and everything from 36 on moves by 14.
        file.shiftTail(data, fileSize, by);
        unsigned char riffSize[4];
        abi::storeLittleEndian(static_cast<std::uint32_t>(load32(head.data() + 4) + by), riffSize);
        file.write(4, riffSize, 4);
    } else if (rebuilt.size() < oldBytes) {
        // A padding chunk too small to shrink by an odd count stays as it was.
        return false;
    }
    // When padding covered the whole need, the length is unchanged, so the data chunk keeps its
    // place and the RIFF size stays right.
    file.write(12, rebuilt.data(), rebuilt.size());
    return true;
}

} // namespace mellix::render
