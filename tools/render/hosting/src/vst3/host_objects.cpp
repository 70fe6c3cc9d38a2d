/*
 * Collects the parameter changes of one block, grouped by parameter id, and answers the plug-in's
 * reads of them. The host fills the queues with add(), the plug-in walks them through
 * getParameterData() and getPoint(), and clear() readies them for the next block.
 */
#include "host_objects.h"

namespace mellix::render::vst3 {

using tools::vst3::answerQuery;

tresult PointQueue::queryInterface(const TUID iid, void** obj) {
    return answerQuery(kIParamValueQueueIid, iid, obj, this);
}

tresult PointQueue::getPoint(int32 index, int32* sampleOffset, ParamValue* valueOut) {
    if (index < 0 || index >= getPointCount() || sampleOffset == nullptr || valueOut == nullptr)
        return kInvalidArgument;
    *sampleOffset = points[static_cast<std::size_t>(index)].offset;
    *valueOut = points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult BlockChanges::queryInterface(const TUID iid, void** obj) {
    return answerQuery(kIParameterChangesIid, iid, obj, this);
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
    // Only the newest point is compared, so offsets must come in ascending order: 0.2 and then 0.5
    // at offset 0 leave one point, 0.5.
    if (!points.empty() && points.back().offset == offset)
        points.back().value = value;
    else
        points.push_back({offset, value});
}

void BlockChanges::clear() {
    // Emptied vectors keep their capacity, so later blocks can reuse the memory.
    for (std::size_t i = 0; i < used; ++i)
        queues[i].points.clear();
    used = 0;
}

} // namespace mellix::render::vst3
