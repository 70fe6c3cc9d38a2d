// The eight-character parameter display: digits cut, never rounded, from the
// exact value of the float; "Huge!" beyond the limits; all nine bytes.
#include "model/display.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>

namespace mellix {
namespace {

using Display = std::array<char, kDisplayChars + 1>;

Display padded(const char* text) {
    Display d{};
    std::memcpy(d.data(), text, std::strlen(text));
    return d;
}

// All nine bytes, zeros shown as \0, for readable mismatches.
std::string bytes(const Display& d) {
    std::string s;
    for (const char c : d)
        s += c == '\0' ? std::string("\\0") : std::string(1, c);
    return s;
}

struct DisplayCase {
    float value;
    const char* text;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << std::setprecision(9) << c.value << " shows " << c.text;
}

class DisplayCases : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCases, AllNineBytes) {
    const DisplayCase& c = GetParam();
    EXPECT_EQ(bytes(padded(c.text)), bytes(float2string(c.value))) << "value " << c.value;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, DisplayCases,
    ::testing::Values(DisplayCase{0.0f, "0.000000"}, DisplayCase{0.5f, "0.500000"},
                      DisplayCase{1.0f, "1.000000"}, DisplayCase{0.123456f, "0.123456"},
                      DisplayCase{0.0000001f, "0.000000"}, DisplayCase{0.7f, "0.699999"},
                      DisplayCase{2.0f / 3.0f, "0.666666"}, DisplayCase{0.999999f, "0.999998"},
                      DisplayCase{-0.5f, "-0.50000"}, DisplayCase{-0.0000001f, "-0.00000"},
                      DisplayCase{1.5f, "1.500000"}, DisplayCase{12.345678f, "12.34567"},
                      DisplayCase{100.0f, "100.0000"}, DisplayCase{1234567.0f, "1234567."},
                      DisplayCase{-123456.0f, "-123456."}, DisplayCase{100000000.0f, "Huge!"},
                      DisplayCase{-10000000.0f, "Huge!"}, DisplayCase{-0.25f, "-0.25000"}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DisplayCases,
    ::testing::Values(
        // Whole parts too long for a point: every whole digit, no point.
        DisplayCase{10000000.0f, "10000000"}, DisplayCase{12345678.0f, "12345678"},
        DisplayCase{16777217.0f, "16777216"}, DisplayCase{99999992.0f, "99999992"},
        DisplayCase{-1000000.0f, "-1000000"}, DisplayCase{-1234567.0f, "-1234567"},
        DisplayCase{-9999999.0f, "-9999999"},
        // Longest whole parts that still take the point.
        DisplayCase{9999999.0f, "9999999."}, DisplayCase{-999999.0f, "-999999."},
        DisplayCase{-123456.5f, "-123456."}, DisplayCase{123456.5f, "123456.5"},
        // Cut, not rounded.
        DisplayCase{99999.99f, "99999.99"}, DisplayCase{1.9999999f, "1.999999"},
        DisplayCase{0.9f, "0.899999"}, DisplayCase{0.3f, "0.300000"},
        // Tiny, signed and unsigned; zero's sign is not shown.
        DisplayCase{1e-45f, "0.000000"}, DisplayCase{-1e-45f, "-0.00000"},
        DisplayCase{-0.0f, "0.000000"},
        DisplayCase{std::numeric_limits<float>::quiet_NaN(), "0.000000"},
        DisplayCase{-std::numeric_limits<float>::quiet_NaN(), "0.000000"},
        DisplayCase{kInf, "Huge!"}, DisplayCase{-kInf, "Huge!"},
        DisplayCase{std::numeric_limits<float>::max(), "Huge!"},
        DisplayCase{-std::numeric_limits<float>::max(), "Huge!"}));

// The display is the first eight characters of the exact decimal value of the
// float (which glibc's printf writes out in full), so every float within the
// limits can be checked against it. A stride through the bit patterns covers
// every exponent.
Display exactDecimalPrefix(float value) {
    char exact[128];
    std::snprintf(exact, sizeof exact, "%.60f", static_cast<double>(value));
    Display d{};
    std::memcpy(d.data(), exact, kDisplayChars);
    return d;
}

void sweep(std::uint32_t from, std::uint32_t to, bool huge) {
    constexpr std::uint32_t kStride = 9973;
    for (std::uint64_t bits = from; bits <= to; bits += kStride) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        const Display expected = huge ? padded("Huge!") : exactDecimalPrefix(value);
        ASSERT_EQ(bytes(expected), bytes(float2string(value)))
            << "value " << value << " bits " << std::hex << bits;
    }
}

TEST(FloatDisplay, PositiveValuesShowTheirExactDigits) {
    sweep(0x00000001u, std::bit_cast<std::uint32_t>(99999992.0f), false);
}

TEST(FloatDisplay, NegativeValuesShowTheirExactDigits) {
    sweep(0x80000001u, std::bit_cast<std::uint32_t>(-9999999.0f), false);
}

TEST(FloatDisplay, BeyondTheLimitsIsHuge) {
    sweep(std::bit_cast<std::uint32_t>(100000000.0f), 0x7F800000u, true);
    sweep(std::bit_cast<std::uint32_t>(-10000000.0f), 0xFF800000u, true);
}

TEST(FloatDisplay, EveryNaNShowsZero) {
    for (const std::uint32_t sign : {0x00000000u, 0x80000000u})
        for (std::uint32_t payload = 1; payload < 0x00800000u; payload += 4099)
            ASSERT_EQ(bytes(padded("0.000000")),
                      bytes(float2string(std::bit_cast<float>(sign | 0x7F800000u | payload))))
                << std::hex << payload;
}

// Hosts let users type a value and read it back as text: what the display
// prints must parse to a value that prints the same, for every class of
// value the display shows digits for.
TEST(ParseDisplay, DisplayedTextsParseToAValueThatDisplaysTheSame) {
    const auto roundTrip = [](std::uint32_t from, std::uint32_t to) {
        for (std::uint64_t bits = from; bits <= to; bits += 7919) {
            const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            const auto text = float2string(value);
            const auto parsed = string2float(text.data());
            ASSERT_TRUE(parsed) << text.data();
            ASSERT_EQ(bytes(text), bytes(float2string(*parsed)))
                << "value " << value << " bits " << std::hex << bits;
        }
    };
    roundTrip(0x00000000u, std::bit_cast<std::uint32_t>(99999992.0f));
    roundTrip(0x80000000u, std::bit_cast<std::uint32_t>(-9999999.0f));
}

TEST(ParseDisplay, TypedNumbersAndGarbage) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"0.5", 0.5f},          {" 0.25 ", 0.25f},       {"+1", 1.0f},
        {"-0.25000", -0.25f},   {"1e-3", 0.001f},        {"", std::nullopt},
        {"  ", std::nullopt},   {"Huge!", std::nullopt}, {"0.5x", std::nullopt},
        {"x0.5", std::nullopt}, {"0,5", std::nullopt},   {"nan", std::nullopt},
        {"inf", std::nullopt},  {"1e39", std::nullopt},  {"--1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(string2float(c.text), c.value) << "'" << c.text << "'";
    // 0.7 shows as 0.699999; that text comes back as the float nearest
    // 0.699999 among those that show it, just below 0.7f.
    const auto parsed = string2float("0.699999");
    ASSERT_TRUE(parsed);
    EXPECT_STREQ(float2string(*parsed).data(), "0.699999");
    EXPECT_LT(*parsed, 0.7f);
    EXPECT_GE(static_cast<double>(*parsed), 0.699999);
}

} // namespace
} // namespace mellix
