// Allocation counters and fault injection for the test builds of the plug-in
// modules (see alloc_hooks.cmake). Such a module replaces operator new and
// delete for its own code, so a test can fail its Nth allocation and see how
// many blocks it still holds.
#pragma once

#include <atomic>
#include <cstdint>

struct MellixAllocHooks {
    std::atomic<std::int64_t> allocations{0}; // successful allocations so far
    std::atomic<std::int64_t> liveBlocks{0};  // allocated and not yet freed
    std::atomic<std::int64_t> failAt{0};      // fail the allocation with this number; 0: never
    std::atomic<std::int64_t> attempts{0};    // allocation attempts, counted from 1
};

extern "C" {
using MellixAllocHooksProc = MellixAllocHooks* (*)();
}

inline constexpr const char kAllocHooksSymbol[] = "mellixAllocHooks";

// The counters of a loaded test module (anything with symbol(name), such as
// Vst2Module), or null where it has none.
template <typename Library> MellixAllocHooks* allocHooksOf(const Library& library) {
    auto proc = reinterpret_cast<MellixAllocHooksProc>(library.symbol(kAllocHooksSymbol));
    return proc != nullptr ? proc() : nullptr;
}
