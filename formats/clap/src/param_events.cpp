/*
 * Turns a host's event list into parameter changes on the processor. valueChange filters and
 * decodes one event, and applyValue stores its value. applyAll runs a whole list at once, ignoring
 * the times, while EventChanges walks it step by step: nextFrame finds the next usable change and
 * applyNext consumes it, both working on one pending slot and one position.
 */
#include "formats/clap/param_events.h"

#include "model/parameters.h"
#include "model/value_policy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mellix::clap {

std::optional<std::int32_t> parameterIndex(clap_id id) {
    for (std::int32_t i = 0; i < kNumParameters; ++i)
        if (kParameters[static_cast<std::size_t>(i)].id == id)
            return i;
    return std::nullopt;
}

std::optional<ValueChange> valueChange(const clap_event_header* event) {
    // The size test guards the copy below: a shorter event would be read past its end. A longer
    // one passes, and only its leading part is used.
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID ||
        event->type != CLAP_EVENT_PARAM_VALUE || event->size < sizeof(clap_event_param_value))
        return std::nullopt;
    // Copied out: the host's list promises contiguous bytes, not alignment.
    clap_event_param_value change;
    std::memcpy(&change, event, sizeof change);
    // The cookie is never trusted: hosts may send null or a stale one.
    const std::optional<std::int32_t> index = parameterIndex(change.param_id);
    if (!index)
        return std::nullopt;
    return ValueChange{*index, change.header.time, change.value};
}

void applyValue(Processor& processor, std::int32_t index, double value) {
    if (const std::optional<float> held = heldToRange(index, value))
        processor.setParameter(index, *held);
}

namespace {

std::uint32_t eventCount(const clap_input_events* events) {
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return 0;
    return events->size(events);
}

} // namespace

void applyAll(Processor& processor, const clap_input_events* events) {
    const std::uint32_t count = eventCount(events);
    for (std::uint32_t i = 0; i < count; ++i)
        if (const auto change = valueChange(events->get(events, i)))
            applyValue(processor, change->index, change->value);
}

EventChanges::EventChanges(const clap_input_events* events, std::int32_t frames)
    : events(events), count(eventCount(events)), frames(frames) {}

std::optional<std::int32_t> EventChanges::nextFrame() {
    // A pending change stays until applyNext clears it, so repeated calls give the same frame.
    // Events that decode to nothing are stepped over for good.
    while (!pending && position < count) {
        pending = valueChange(events->get(events, position));
        if (!pending)
            ++position;
    }
    if (!pending)
        return std::nullopt;
    // Clamped while still unsigned, so a huge time cannot turn negative in the cast. With 64
    // frames, time 10 gives 10 and time 500 gives 64, one past the last frame.
    return static_cast<std::int32_t>(
        std::min(pending->time, static_cast<std::uint32_t>(std::max(frames, 0))));
}

void EventChanges::applyNext(Processor& processor) {
    if (!pending && !nextFrame())
        return;
    applyValue(processor, pending->index, pending->value);
    pending.reset();
    ++position;
}

} // namespace mellix::clap
