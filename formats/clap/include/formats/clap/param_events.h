// Parameter value events as the processor's changes: how one event sets a
// value, and the block's events as a change source for the block cutting.
#pragma once

#include "abi/clap/events.h"
#include "model/processor.h"

#include <cstdint>
#include <optional>

namespace mellix::clap {

// A core-space parameter value event for one of our ids, copied out of the
// host's list; none for every other event.
struct ValueChange {
    std::int32_t index;
    std::uint32_t time;
    double value;
};
std::optional<ValueChange> valueChange(const clap_event_header* event);

// The model's index of a parameter id, or none.
std::optional<std::int32_t> parameterIndex(clap_id id);

// Sets a value as hosts expect of a declared range: held to the range, and a
// NaN keeps the value there was.
void applyValue(Processor& processor, std::int32_t index, double value);

// Every parameter value event of a list, applied in list order.
void applyAll(Processor& processor, const clap_input_events* events);

// The block's value events in list order, for formats::processSplit. An event
// at or past the block's end applies after its last frame.
class EventChanges {
  public:
    EventChanges(const clap_input_events* events, std::int32_t frames);
    std::optional<std::int32_t> nextFrame();
    void applyNext(Processor& processor);

  private:
    const clap_input_events* events;
    std::uint32_t count;
    std::uint32_t position = 0;
    std::int32_t frames;
    std::optional<ValueChange> pending;
};

} // namespace mellix::clap
