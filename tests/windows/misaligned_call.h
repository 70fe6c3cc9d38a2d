// Calls a cdecl function the way a host that keeps the stack aligned to 4
// bytes only may: with the stack pointer at a chosen offset modulo 16 at the
// call instruction (0 is what the compiler's own calls give). 32-bit x86.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace mellix::test {

// Calls fn with the given 32-bit argument words; returns what it left in
// EAX (integers and pointers).
std::uint32_t callMisaligned(const void* fn, std::initializer_list<std::uint32_t> args,
                             std::uint32_t offset);
// The same for a function that returns a float (on the x87 stack).
float callMisalignedFloat(const void* fn, std::initializer_list<std::uint32_t> args,
                          std::uint32_t offset);

} // namespace mellix::test
