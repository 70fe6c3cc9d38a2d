/*
 * Holds the event lists passed to a plug-in: an input list that stores parameter events as bytes,
 * and an output list that only counts what it is given. The C callbacks find their object through
 * `ctx`, which the constructors set.
 */
#include "hosting/clap/events.h"

#include <cstring>

namespace mellix::hosting::clap {

namespace {

// The event is dropped, yet true tells the plug-in that it was taken.
bool CLAP_ABI pushEvent(const clap_output_events* list, const clap_event_header*) {
    ++static_cast<OutputEvents*>(list->ctx)->pushed;
    return true;
}

} // namespace

std::uint32_t CLAP_ABI EventList::count(const clap_input_events* list) {
    return static_cast<std::uint32_t>(static_cast<const EventList*>(list->ctx)->slots.size());
}

const clap_event_header* CLAP_ABI EventList::get(const clap_input_events* list,
                                                 std::uint32_t index) {
    const auto& slots = static_cast<const EventList*>(list->ctx)->slots;
    // A missing slot still counts in count(), so the plug-in meets a null event at a valid index.
    if (index >= slots.size() || slots[index].missing)
        return nullptr;
    return reinterpret_cast<const clap_event_header*>(slots[index].bytes);
}

EventList::EventList() : list{this, count, get} {
    slots.reserve(64);
}

// `list` is built anew because a copied `ctx` would still point at `other`.
EventList::EventList(const EventList& other) : slots(other.slots), list{this, count, get} {}

EventList& EventList::value(std::uint32_t time, clap_id id, double v, void* cookie) {
    clap_event_param_value event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.cookie = cookie;
    // In CLAP -1 matches any note, port, channel or key, so the change is for the parameter as a
    // whole.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = v;
    return raw(event);
}

EventList& EventList::raw(const clap_event_param_value& event) {
    Slot slot{};
    std::memcpy(slot.bytes, &event, sizeof event);
    slots.push_back(slot);
    return *this;
}

EventList& EventList::missing() {
    Slot slot{};
    slot.missing = true;
    slots.push_back(slot);
    return *this;
}

OutputEvents::OutputEvents() : list{this, pushEvent} {}

} // namespace mellix::hosting::clap
