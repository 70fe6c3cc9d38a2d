// Digits come from the least significant end: each is the running value
// modulo 10 cut to a whole number, then the running value is divided by ten
// and keeps its fraction. The fraction digits are the first ones of the exact
// decimal value of the float, so 0.7f shows "0.699999".
#include "model/display.h"

#include "model/parameters.h"
#include "model/value_policy.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace mellix {

namespace {

// The last decimal digit of a non-negative running value; NaN counts as 0.
int lastDigit(double running) {
    const double digit = std::fmod(running, 10.0);
    return digit >= 0.0 && digit < 10.0 ? static_cast<int>(digit) : 0;
}

constexpr double kPowersOfTen[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

int wholeDigitCount(double whole) {
    int count = 1;
    while (whole >= 10.0 && count < 9) {
        whole /= 10.0;
        ++count;
    }
    return count;
}

} // namespace

std::array<char, kDisplayChars + 1> float2string(float value) {
    std::array<char, kDisplayChars + 1> text{};
    double v = value;
    const bool negative = v < 0.0; // negative zero and NaN get no sign
    if (negative)
        v = -v;
    if ((negative && v > 9999999.0) || (!negative && v > 99999999.0)) {
        std::memcpy(text.data(), "Huge!", 5);
        return text;
    }

    const double whole = std::floor(v);
    const int room = kDisplayChars - (negative ? 1 : 0) - 1; // sign and point
    int length = 0;
    if (negative)
        text[length++] = '-';

    if (whole >= 1.0 && wholeDigitCount(whole) > room) {
        // Eight whole digits (seven after a sign) do not leave room for the
        // point: show every whole digit and nothing else.
        const int digits = kDisplayChars - length;
        double running = whole;
        for (int i = digits - 1; i >= 0; --i) {
            text[length + i] = static_cast<char>('0' + lastDigit(running));
            running /= 10.0;
        }
        return text;
    }

    char digits[kDisplayChars];
    int digitCount = 0;
    double running = whole;
    do {
        digits[digitCount++] = static_cast<char>('0' + lastDigit(running));
        running /= 10.0;
    } while (running >= 1.0 && length + 1 + digitCount < kDisplayChars);
    while (digitCount > 0)
        text[length++] = digits[--digitCount];
    text[length++] = '.';

    const int fractionDigits = kDisplayChars - length;
    if (fractionDigits > 0) {
        double m = std::fmod(v, 1.0) * kPowersOfTen[fractionDigits];
        for (int i = kDisplayChars - 1; i >= length; --i) {
            if (m > 0.0) {
                text[i] = static_cast<char>('0' + lastDigit(m));
                m /= 10.0;
            } else {
                text[i] = '0';
            }
        }
    }
    return text;
}

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool displays(float value, std::string_view text) {
    const auto shown = float2string(value);
    return std::string_view(shown.data()) == text;
}

} // namespace

std::optional<float> string2float(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty())
        return std::nullopt;
    // from_chars takes no leading '+', and reads no locale.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    double decimal = 0.0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), decimal);
    if (error != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(decimal))
        return std::nullopt;
    const float nearest = static_cast<float>(decimal);
    if (!std::isfinite(nearest))
        return std::nullopt;
    // Displays cut digits off, so the floats a display text stands for lie
    // at or just beyond its decimal, away from zero: look a few steps there.
    const float away = std::signbit(nearest) ? -INFINITY : INFINITY;
    float candidate = nearest;
    for (int step = 0; step < 4; ++step) {
        if (displays(candidate, text))
            return candidate;
        candidate = std::nextafter(candidate, away);
    }
    return nearest;
}

namespace {

// The float a double stands for in the store, without the undefined
// conversion of values beyond the float range.
float asStored(double value) {
    if (value > static_cast<double>(FLT_MAX))
        return INFINITY;
    if (value < -static_cast<double>(FLT_MAX))
        return -INFINITY;
    return static_cast<float>(value);
}

} // namespace

std::array<char, kDisplayChars + 1> parameterDisplay(std::int32_t index, double value) {
    if (!isParameterIndex(index))
        return {};
    switch (kParameters[static_cast<std::size_t>(index)].display) {
    case DisplayRule::normalisedNumber:
        return float2string(asStored(value));
    }
    return {};
}

std::optional<float> parameterFromText(std::int32_t index, std::string_view text) {
    if (!isParameterIndex(index))
        return std::nullopt;
    std::optional<float> value;
    switch (kParameters[static_cast<std::size_t>(index)].display) {
    case DisplayRule::normalisedNumber:
        value = string2float(text);
        break;
    }
    if (!value)
        return std::nullopt;
    return heldToRange(index, *value);
}

namespace {

// Appends text to a musical text, cut at its capacity.
struct MusicalWriter {
    MusicalText text{};
    std::size_t length = 0;
    void put(std::string_view part) {
        for (char c : part)
            if (length < kMusicalChars)
                text[length++] = c;
    }
    void putWhole(long long whole) {
        char digits[24];
        int count = 0;
        const bool negative = whole < 0;
        unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(whole)
                                                : static_cast<unsigned long long>(whole);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            put("-");
        while (count > 0)
            put(std::string_view(&digits[--count], 1));
    }
};

// Whole percent, rounded to nearest (halves away from zero).
void putPercent(MusicalWriter& out, double value) {
    out.putWhole(std::llround(value * 100.0));
    out.put(" %");
}

// dB with one decimal, "-inf dB" at or below zero (a gain never is).
void putDecibels(MusicalWriter& out, double decibels) {
    if (!(decibels > -1e9)) {
        out.put("-inf dB");
        return;
    }
    const long long tenths = std::llround(decibels * 10.0);
    if (tenths < 0)
        out.put("-");
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    out.putWhole(magnitude / 10);
    const char fraction[] = {'.', static_cast<char>('0' + magnitude % 10)};
    out.put(std::string_view(fraction, 2));
    out.put(" dB");
}

double decibelsOf(double gain) {
    return gain > 0.0 ? 20.0 * std::log10(gain) : -INFINITY;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// The leading decimal number of a text (an optional sign, no "inf" or
// "nan"), and what follows it, trimmed.
struct LeadingNumber {
    double value;
    std::string_view rest;
};

std::optional<LeadingNumber> leadingNumber(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty())
        return std::nullopt;
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    // The number is an optional minus, digits and at most one point (no
    // exponent, no "inf" or "nan"); from_chars then reads exactly that.
    std::size_t end = !digits.empty() && digits.front() == '-' ? 1 : 0;
    bool anyDigit = false;
    bool point = false;
    for (; end < digits.size(); ++end) {
        const char c = digits[end];
        if (c >= '0' && c <= '9')
            anyDigit = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!anyDigit)
        return std::nullopt;
    // A point with no digit after it ("5.") is read as the number before it,
    // the same with every library's from_chars.
    const std::size_t length = digits[end - 1] == '.' ? end - 1 : end;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + length, value);
    if (error != std::errc{} || stop != digits.data() + length || !std::isfinite(value))
        return std::nullopt;
    return LeadingNumber{value, trimBlanks(digits.substr(end))};
}

// Takes `unit` off the front of `rest` (any case), with the blanks after it.
bool takeUnit(std::string_view& rest, std::string_view unit) {
    if (rest.size() < unit.size() || !equalsIgnoringCase(rest.substr(0, unit.size()), unit))
        return false;
    rest = trimBlanks(rest.substr(unit.size()));
    return true;
}

std::optional<double> percentFromText(std::string_view text, bool wet) {
    std::optional<LeadingNumber> number = leadingNumber(text);
    if (!number)
        return std::nullopt;
    takeUnit(number->rest, "%");
    if (wet)
        takeUnit(number->rest, "wet");
    if (!number->rest.empty())
        return std::nullopt;
    return number->value / 100.0;
}

std::optional<double> decibelsFromText(std::string_view text) {
    text = trimBlanks(text);
    double decibels;
    std::string_view rest = text;
    if (takeUnit(rest, "-inf")) {
        decibels = -INFINITY;
    } else {
        std::optional<LeadingNumber> number = leadingNumber(text);
        if (!number)
            return std::nullopt;
        decibels = number->value;
        rest = number->rest;
    }
    takeUnit(rest, "db");
    if (!rest.empty())
        return std::nullopt;
    return std::isinf(decibels) ? 0.0 : std::pow(10.0, decibels / 20.0);
}

} // namespace

MusicalText musicalDisplay(std::int32_t index, double value) {
    if (!isParameterIndex(index))
        return {};
    const std::optional<float> held = heldToRange(index, asStored(value));
    if (!held)
        return {};
    const double v = *held;
    MusicalWriter out;
    switch (kParameters[static_cast<std::size_t>(index)].musical) {
    case MusicalRule::percent:
        putPercent(out, v);
        break;
    case MusicalRule::decibels:
        putDecibels(out, decibelsOf(v));
        break;
    case MusicalRule::percentWet:
        putPercent(out, v);
        out.put(" wet");
        break;
    }
    return out.text;
}

std::optional<float> musicalFromText(std::int32_t index, std::string_view text) {
    if (!isParameterIndex(index))
        return std::nullopt;
    std::optional<double> value;
    switch (kParameters[static_cast<std::size_t>(index)].musical) {
    case MusicalRule::percent:
        value = percentFromText(text, false);
        break;
    case MusicalRule::decibels:
        value = decibelsFromText(text);
        break;
    case MusicalRule::percentWet:
        value = percentFromText(text, true);
        break;
    }
    if (!value)
        return std::nullopt;
    return heldToRange(index, asStored(*value));
}

MusicalText gainChangeDisplay(float decibels) {
    MusicalWriter out;
    if (decibels != decibels)
        return out.text;
    putDecibels(out, decibels);
    return out.text;
}

} // namespace mellix
