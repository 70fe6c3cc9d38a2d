/*
 * Serves a byte vector as a plug-in's state stream, with one position shared by reads and writes,
 * and answers interface queries for the host objects. A write leaves the position behind its last
 * byte, so reading the bytes back takes a seek or a new stream over data().
 */
#include "hosting/vst3/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace mellix::hosting::vst3 {

tresult answerQuery(const Uid& own, const TUID iid, void** obj, FUnknown* self) {
    if (obj == nullptr)
        return kInvalidArgument;
    // One pointer answers both ids, as a caller's class derives from FUnknown through its one
    // interface. No addRef: the callers keep no count.
    if (kFUnknownIid.matches(iid) || own.matches(iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult MemoryStream::queryInterface(const TUID iid, void** obj) {
    return answerQuery(kIBStreamIid, iid, obj, this);
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    ++readCalls;
    if (numBytes < 0 || buffer == nullptr)
        return kInvalidArgument;
    std::int64_t left = static_cast<std::int64_t>(bytes.size()) - position;
    // A position past the end makes `left` negative, which the clamp turns into 0 bytes. With 10
    // bytes, position 8 and 4 asked, count is 2; a readLimit of 1 cuts it to 1.
    std::int64_t count = std::clamp<std::int64_t>(left, 0, numBytes);
    if (readLimit > 0)
        count = std::min<std::int64_t>(count, readLimit);
    if (count > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(count);
    return kResultOk; // a short read still succeeds
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytes < 0 || buffer == nullptr)
        return kInvalidArgument;
    // A write past the end grows the vector; a gap left by a seek is filled with zeros.
    const auto end = static_cast<std::size_t>(position) + static_cast<std::size_t>(numBytes);
    if (bytes.size() < end)
        bytes.resize(end);
    std::memcpy(bytes.data() + position, buffer, static_cast<std::size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    ++seekCalls;
    std::int64_t base = mode == kIBSeekSet   ? 0
                        : mode == kIBSeekCur ? position
                                             : static_cast<std::int64_t>(bytes.size());
    // A position past the end is allowed, one before the start is not; a refused seek leaves the
    // position where it was.
    if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

} // namespace mellix::hosting::vst3
