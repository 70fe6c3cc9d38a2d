// The eight-character display of a parameter value.
#pragma once

#include <array>

namespace mellix {

inline constexpr int kDisplayChars = 8;

// The value as shown: at most eight characters, zero bytes after them, and a
// zero at index 8. Digits are cut, never rounded; "Huge!" beyond the limits.
std::array<char, kDisplayChars + 1> float2string(float value);

} // namespace mellix
