// The eight-character display of a parameter value, and what every format
// shows and parses for a parameter: the table's display rule, applied here
// so that a parameter's display changes in one place.
#pragma once

#include <array>
#include <cstdint>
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

// Parameter `index`'s text for a value, by its row's display rule. The value
// is taken as the float it would be stored as (beyond the float range: an
// infinity). An index outside the table gives an empty text.
std::array<char, kDisplayChars + 1> parameterDisplay(std::int32_t index, double value);

// The value a typed or displayed text sets for parameter `index`: read by
// its row's display rule and held to its range. None for a text that is no
// value, or an index outside the table.
std::optional<float> parameterFromText(std::int32_t index, std::string_view text);

} // namespace mellix
