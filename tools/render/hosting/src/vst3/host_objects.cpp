#include "host_objects.h"

#include <algorithm>
#include <cstring>

namespace mellix::render::vst3 {

namespace {
tresult answer(const Uid& own, const TUID iid, void** obj, FUnknown* self) {
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = kFUnknownIid.matches(iid) || own.matches(iid) ? self : nullptr;
    return *obj != nullptr ? kResultOk : kNoInterface;
}
} // namespace

tresult MemoryStream::queryInterface(const TUID iid, void** obj) {
    return answer(kIBStreamIid, iid, obj, this);
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytes < 0 || buffer == nullptr)
        return kInvalidArgument;
    const auto left = static_cast<std::int64_t>(bytes.size()) - position;
    const auto count = std::clamp<std::int64_t>(left, 0, numBytes);
    if (count > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(count);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytes < 0 || buffer == nullptr)
        return kInvalidArgument;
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
    const std::int64_t base = mode == kIBSeekSet   ? 0
                              : mode == kIBSeekCur ? position
                                                   : static_cast<std::int64_t>(bytes.size());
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

tresult PointQueue::queryInterface(const TUID iid, void** obj) {
    return answer(kIParamValueQueueIid, iid, obj, this);
}

tresult PointQueue::getPoint(int32 index, int32* sampleOffset, ParamValue* valueOut) {
    if (index < 0 || index >= getPointCount() || sampleOffset == nullptr || valueOut == nullptr)
        return kInvalidArgument;
    *sampleOffset = points[static_cast<std::size_t>(index)].offset;
    *valueOut = points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult BlockChanges::queryInterface(const TUID iid, void** obj) {
    return answer(kIParameterChangesIid, iid, obj, this);
}

IParamValueQueue* BlockChanges::getParameterData(int32 index) {
    return index >= 0 && static_cast<std::size_t>(index) < used
               ? &queues[static_cast<std::size_t>(index)]
               : nullptr;
}

void BlockChanges::add(ParamID id, int32 offset, ParamValue value) {
    std::size_t i = 0;
    while (i < used && queues[i].id != id)
        ++i;
    if (i == used) {
        if (used == queues.size())
            return;
        queues[used].id = id;
        queues[used].points.clear();
        ++used;
    }
    auto& points = queues[i].points;
    if (!points.empty() && points.back().offset == offset)
        points.back().value = value;
    else
        points.push_back({offset, value});
}

void BlockChanges::clear() {
    for (std::size_t i = 0; i < used; ++i)
        queues[i].points.clear();
    used = 0;
}

} // namespace mellix::render::vst3
