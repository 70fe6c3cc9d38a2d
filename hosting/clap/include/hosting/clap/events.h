// Event lists as a host builds them. Each event sits in a slot larger than
// any event we make, whatever size its header claims, so that a plug-in
// reading `size` bytes stays inside; a slot may also be missing (get()
// answers null there), as a broken host's list might.
#pragma once

#include "abi/clap/events.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mellix::hosting::clap {

class EventList {
  public:
    EventList();
    EventList(const EventList& other);
    EventList& operator=(const EventList&) = delete;

    // A global parameter value change (-1 in note, port, channel and key).
    EventList& value(std::uint32_t time, clap_id id, double value, void* cookie = nullptr);
    // Any event given by its header: foreign spaces, other types, short sizes.
    EventList& raw(const clap_event_param_value& event);
    // A slot that get() answers null for.
    EventList& missing();
    void clear() { slots.clear(); }
    std::size_t size() const { return slots.size(); }
    const clap_input_events* input() const { return &list; }

  private:
    struct Slot {
        alignas(8) unsigned char bytes[64];
        bool missing;
    };
    static_assert(sizeof(clap_event_param_value) <= sizeof(Slot::bytes));
    static std::uint32_t CLAP_ABI count(const clap_input_events* list);
    static const clap_event_header* CLAP_ABI get(const clap_input_events* list,
                                                 std::uint32_t index);

    std::vector<Slot> slots;
    clap_input_events list;
};

// An output list that accepts (and counts) whatever is pushed.
struct OutputEvents {
    OutputEvents();
    int pushed = 0;
    clap_output_events list;
};

} // namespace mellix::hosting::clap
