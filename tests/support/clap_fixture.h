// A GoogleTest fixture with the built Mellix.clap loaded and initialised,
// and a test host to create instances with.
#pragma once

#include "support/clap_reference.h"
#include "support/hosts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

namespace mellix::test {

class ClapTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }

    ClapModule module{clapPluginPath()};
    ClapTestHost host;
};

// The standard 32-bit Mersenne twister with 32-bit results, so that its
// numbers need no narrowing on any target.
using TestRng =
    std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0dfu, 11, 0xffffffffu, 7,
                                 0x9d2c5680u, 15, 0xefc60000u, 18, 1812433253u>;

inline EventList eventsOf(const std::vector<Change>& changes) {
    EventList list;
    for (const Change& c : changes)
        list.value(c.frame, c.id, c.value);
    return list;
}

// Where two channels first differ bit for bit, or empty.
template <typename Sample>
std::string firstDifference(const std::vector<Sample>& expected, const std::vector<Sample>& actual,
                            std::size_t count) {
    using Bits = std::conditional_t<sizeof(Sample) == 4, std::uint32_t, std::uint64_t>;
    for (std::size_t i = 0; i < count; ++i)
        if (std::bit_cast<Bits>(expected[i]) != std::bit_cast<Bits>(actual[i]))
            return "frame " + std::to_string(i) + ": " + std::to_string(actual[i]) + ", expected " +
                   std::to_string(expected[i]);
    return {};
}

} // namespace mellix::test
