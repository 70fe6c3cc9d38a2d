// Bit-for-bit comparison of doubles for GoogleTest. A mismatch prints both
// values with 17 significant digits and their bit patterns, since two values
// one unit apart in the last place look the same in the default output.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace mellix::test {

inline std::string describeBits(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016" PRIx64 ")", value,
                  std::bit_cast<std::uint64_t>(value));
    return text;
}

inline ::testing::AssertionResult sameBits(const char* expectedExpr, const char* actualExpr,
                                           double expected, double actual) {
    if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualExpr << " is " << describeBits(actual) << "\n  expected " << expectedExpr
           << " = " << describeBits(expected);
}

} // namespace mellix::test

#define EXPECT_SAME_BITS(expected, actual)                                                         \
    EXPECT_PRED_FORMAT2(::mellix::test::sameBits, expected, actual)
#define ASSERT_SAME_BITS(expected, actual)                                                         \
    ASSERT_PRED_FORMAT2(::mellix::test::sameBits, expected, actual)
