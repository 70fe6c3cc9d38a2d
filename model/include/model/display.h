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

// The musical texts, for the formats that shape their own (CLAP, VST3, the
// browser build, the renderer's --info): by the row's MusicalRule. At most
// kMusicalChars characters and a zero after them ("100 % wet" is nine).
inline constexpr int kMusicalChars = 15;
using MusicalText = std::array<char, kMusicalChars + 1>;

// Parameter `index`'s musical text for a value held to its range (the value
// the model would store). Percentages are whole, decibels have one decimal
// ("-inf dB" at 0). A NaN, or an index outside the table, gives an empty text.
MusicalText musicalDisplay(std::int32_t index, double value);

// The value a typed or displayed text sets for parameter `index` by its
// row's MusicalRule, held to its range: the displayed form, or a plain number
// in the display's unit ("70", "70%", "70 %" for 70 %; "-6 dB", "-6", "-inf"
// for -6 dB and silence; "50 % wet", "50 %", "50"). Blanks around the parts
// and any letter case of the unit are allowed. None for anything else.
std::optional<float> musicalFromText(std::int32_t index, std::string_view text);

// The meter's text: dB with one decimal, as the decibels rule shows a gain.
MusicalText gainChangeDisplay(float decibels);

} // namespace mellix
