/*
 * Builds one block's parameter changes as a list of queues, each tied to one id and holding its
 * points in call order. The host's add and set and a plug-in's addParameterData all go through
 * queueOf, which finds the id among the first `used` queues or has newQueue take the next slot.
 * Slots past `used` keep old contents until newQueue reuses them, so `used` alone decides what a
 * plug-in sees.
 */
#include "hosting/vst3/host_objects.h"

#include "hosting/vst3/memory_stream.h"

namespace mellix::hosting::vst3 {

tresult ParamQueue::queryInterface(const TUID iid, void** obj) {
    return answerQuery(kIParamValueQueueIid, iid, obj, this);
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

void ParamQueue::reuse(ParamID parameter) {
    id = parameter;
    points.clear();
}

// Only the last point is compared: offsets 0, 64, 0 leave three points, while 0, 64, 64 leave two,
// the second with the latest value.
void ParamQueue::setAt(int32 offset, ParamValue value) {
    if (!points.empty() && points.back().offset == offset)
        points.back().value = value;
    else
        points.push_back({offset, value});
}

ParamChanges::ParamChanges(std::size_t parameters) {
    queues.reserve(parameters);
}

tresult ParamChanges::queryInterface(const TUID iid, void** obj) {
    return answerQuery(kIParameterChangesIid, iid, obj, this);
}

IParamValueQueue* ParamChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return &queues[static_cast<std::size_t>(index)];
}

IParamValueQueue* ParamChanges::addParameterData(const ParamID* id, int32* index) {
    if (id == nullptr)
        return nullptr;
    return &queueOf(*id, index);
}

ParamQueue& ParamChanges::newQueue(ParamID id) {
    if (used == queues.size())
        queues.emplace_back(id);
    else
        queues[used].reuse(id);
    return queues[used++];
}

ParamQueue& ParamChanges::queueOf(ParamID id, int32* index) {
    std::size_t i = 0;
    while (i < used && queues[i].getParameterId() != id)
        ++i;
    // With no match, i equals `used`, the slot newQueue is about to fill, so the index is right
    // either way.
    if (index != nullptr)
        *index = static_cast<int32>(i);
    return i < used ? queues[i] : newQueue(id);
}

void ParamChanges::add(ParamID id, int32 offset, ParamValue value) {
    queueOf(id).addPoint(offset, value, nullptr);
}

void ParamChanges::set(ParamID id, int32 offset, ParamValue value) {
    queueOf(id).setAt(offset, value);
}

// Skips the search, so the id sits in two slots; a later add or set for it reaches the first.
void ParamChanges::addDuplicateQueue(ParamID id, int32 offset, ParamValue value) {
    newQueue(id).addPoint(offset, value, nullptr);
}

} // namespace mellix::hosting::vst3
