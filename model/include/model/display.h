// The eight-character display of a parameter value.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mellix {

inline constexpr int kDisplayChars = 8;

// The value as shown: at most eight characters, zero bytes after them, and a
// zero at index 8. Digits are cut, never rounded; "Huge!" beyond the limits.
std::array<char, kDisplayChars + 1> float2string(float value);

// The value a typed or displayed text stands for: a plain decimal number
// (surrounding blanks allowed), nothing else. For a text that float2string
// printed, the answer is the float nearest the text among those that print
// it, so display, parse and display again give the same text. Garbage,
// "Huge!", an empty text and numbers beyond the float range give none.
std::optional<float> string2float(std::string_view text);

} // namespace mellix
