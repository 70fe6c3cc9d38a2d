#include "vst3_host_objects.h"

#include <algorithm>
#include <cstring>

namespace mellix::test::vst3 {

namespace {
tresult answer(const Uid& own, const TUID iid, void** obj, FUnknown* self) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (kFUnknownIid.matches(iid) || own.matches(iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
} // namespace

tresult MemoryStream::queryInterface(const TUID iid, void** obj) {
    return answer(kIBStreamIid, iid, obj, this);
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    ++readCalls;
    if (numBytes < 0 || buffer == nullptr)
        return kInvalidArgument;
    std::int64_t left = static_cast<std::int64_t>(bytes.size()) - position;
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

tresult ParamQueue::queryInterface(const TUID iid, void** obj) {
    return answer(kIParamValueQueueIid, iid, obj, this);
}

tresult ParamQueue::getPoint(int32 index, int32* sampleOffset, ParamValue* value) {
    if (index < 0 || index >= getPointCount() || sampleOffset == nullptr || value == nullptr)
        return kInvalidArgument;
    *sampleOffset = points[static_cast<std::size_t>(index)].offset;
    *value = points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult ParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32* index) {
    points.push_back({sampleOffset, value});
    if (index != nullptr)
        *index = getPointCount() - 1;
    return kResultOk;
}

tresult ParamChanges::queryInterface(const TUID iid, void** obj) {
    return answer(kIParameterChangesIid, iid, obj, this);
}

IParamValueQueue* ParamChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return &queues[static_cast<std::size_t>(index)];
}

IParamValueQueue* ParamChanges::addParameterData(const ParamID* id, int32* index) {
    if (id == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < queues.size(); ++i)
        if (queues[i].getParameterId() == *id) {
            if (index != nullptr)
                *index = static_cast<int32>(i);
            return &queues[i];
        }
    queues.emplace_back(*id);
    if (index != nullptr)
        *index = getParameterCount() - 1;
    return &queues.back();
}

void ParamChanges::add(ParamID id, int32 offset, ParamValue value) {
    int32 index = 0;
    addParameterData(&id, &index)->addPoint(offset, value, nullptr);
}

void ParamChanges::addDuplicateQueue(ParamID id, int32 offset, ParamValue value) {
    queues.emplace_back(id);
    queues.back().addPoint(offset, value, nullptr);
}

} // namespace mellix::test::vst3
