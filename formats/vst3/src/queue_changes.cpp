/*
 * Merges the host's queues with one fetched point per cursor: construction fetches the first,
 * nextFrame peeks at the lowest offset, and applyNext sets that value and refills its cursor. The
 * queues are held without taking a reference, so the object must not outlive the host's change
 * list.
 */
#include "formats/vst3/queue_changes.h"

#include "model/value_policy.h"

#include <cmath>

namespace mellix::vst3 {

namespace vst3 = abi::vst3;

QueueChanges::QueueChanges(vst3::IParameterChanges* changes) {
    if (changes == nullptr)
        return;
    const vst3::int32 queues = changes->getParameterCount();
    int found = 0;
    for (vst3::int32 i = 0; i < queues && found < kNumParameters; ++i) {
        vst3::IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const vst3::ParamID id = queue->getParameterId();
        // The bound is checked before the id indexes the array; a non-null queue marks an id as
        // taken, even without a usable point.
        if (id >= static_cast<vst3::ParamID>(kNumParameters) || cursors[id].queue != nullptr)
            continue;
        Cursor& cursor = cursors[id];
        cursor.queue = queue;
        cursor.count = queue->getPointCount();
        advance(cursor);
        ++found;
    }
}

void QueueChanges::advance(Cursor& cursor) {
    cursor.pending = false;
    while (cursor.index < cursor.count) {
        vst3::int32 offset = 0;
        vst3::ParamValue value = 0.0;
        // The index moves on even when the read fails, so a refused point cannot stall the loop.
        if (cursor.queue->getPoint(cursor.index++, &offset, &value) != vst3::kResultOk ||
            std::isnan(value))
            continue;
        cursor.offset = offset;
        cursor.value = value;
        cursor.pending = true;
        return;
    }
}

std::optional<std::size_t> QueueChanges::earliest() const {
    std::optional<std::size_t> first;
    // Points at 0 and 64 for parameter 0 and at 32 for parameter 2 come out as 0, 32, 64.
    for (std::size_t i = 0; i < cursors.size(); ++i)
        if (cursors[i].pending && (!first || cursors[i].offset < cursors[*first].offset))
            first = i;
    return first;
}

std::optional<std::int32_t> QueueChanges::nextFrame() const {
    if (const auto i = earliest())
        return cursors[*i].offset;
    return std::nullopt;
}

void QueueChanges::applyNext(Processor& processor) {
    if (const auto i = earliest()) {
        const auto index = static_cast<std::int32_t>(*i);
        if (const std::optional<float> held = heldToRange(index, cursors[*i].value))
            processor.setParameter(index, *held);
        // Runs even when no value was set, or a caller looping until nextFrame is empty would
        // never finish.
        advance(cursors[*i]);
    }
}

} // namespace mellix::vst3
