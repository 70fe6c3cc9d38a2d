/*
 * Holds the parameter changes a test sends and answers the plug-in's questions about them. The
 * test adds points, which are gathered into one queue per parameter id, and the plug-in then reads
 * the queues by index and the points inside each by index. Points keep the order they were added
 * in, so callers add them in rising offset order.
 */
#include "vst3_host_objects.h"

namespace mellix::test::vst3 {

using tools::vst3::answerQuery;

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

tresult ParamChanges::queryInterface(const TUID iid, void** obj) {
    return answerQuery(kIParameterChangesIid, iid, obj, this);
}

// The pointer leads into the vector itself, so it holds until the queues are cleared or grow past
// the 16 reserved in the constructor.
IParamValueQueue* ParamChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return &queues[static_cast<std::size_t>(index)];
}

IParamValueQueue* ParamChanges::addParameterData(const ParamID* id, int32* index) {
    if (id == nullptr)
        return nullptr;
    // An id that has a queue already gets that one back, the first if there are duplicates.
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
    // Skips the lookup that add() makes, so the id now appears twice in the list.
    queues.emplace_back(id);
    queues.back().addPoint(offset, value, nullptr);
}

} // namespace mellix::test::vst3
