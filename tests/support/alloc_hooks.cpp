// Built only into the test module: every operator new of the module's code
// comes here, counts itself, and fails on request.
#include "alloc_hooks.h"

#include <cstdlib>
#include <new>

namespace {

// Every replaced new form ends in allocate and every delete form in release, so both share this
// one set of counters. Its members are constant-initialised, so it is ready even for allocations
// made during static initialisation.
MellixAllocHooks hooks;

void* allocate(std::size_t size) {
    const std::int64_t attempt = ++hooks.attempts;
    const std::int64_t failAt = hooks.failAt.load();
    // The match is exact, so a fault fires once: with attempts at 10 and failAt at 12, the second
    // allocation from now fails and the third goes through.
    if (failAt != 0 && attempt == failAt)
        return nullptr;
    // malloc(0) may return null, which would look like a failure here.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        ++hooks.allocations;
        ++hooks.liveBlocks;
    }
    return block;
}

void release(void* block) {
    // Deleting null is legal and must not lower liveBlocks.
    if (block == nullptr)
        return;
    --hooks.liveBlocks;
    std::free(block);
}

} // namespace

extern "C" __attribute__((visibility("default"))) MellixAllocHooks* mellixAllocHooks() {
    return &hooks;
}

void* operator new(std::size_t size) {
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Goes through the throwing form, so an array counts as one attempt.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}
