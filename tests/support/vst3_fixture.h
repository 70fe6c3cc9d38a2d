// A GoogleTest fixture with the VST3 binary loaded and entered, and the
// VST 2.4 module beside it as the reference: separate modules, so each has
// its own noise counters, and both advance alike when both are sent the
// same frames on the same path.
#pragma once

#include "model/parameters.h"
#include "support/hosts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mellix::test::vst3 {

using mellix::kParamDryWet;
using mellix::kParamOutput;
using mellix::kParamStrength;

class Vst3Test : public ::testing::Test {
  protected:
    void SetUp() override {
        hostLog().otherCalls = 0;
        hostLog().versionAnswer = kVstVersion;
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(reference.loaded()) << reference.error();
    }
    void TearDown() override { EXPECT_EQ(hostLog().otherCalls.load(), 0); }

    Vst3Module module{vst3PluginPath()};
    Vst2Module reference{pluginPath()};
};

inline std::string utf8Of(const char16* text, std::size_t units = 128) {
    std::string out;
    for (std::size_t i = 0; i < units && text[i] != 0; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

template <typename Sample>
bool sameBytes(const std::vector<Sample>& a, const std::vector<Sample>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Sample)) == 0;
}

// Index of the first sample whose bits differ, or -1.
template <typename Sample>
long firstDifference(const std::vector<Sample>& a, const std::vector<Sample>& b) {
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(Sample)) != 0)
            return static_cast<long>(i);
    return -1;
}

} // namespace mellix::test::vst3
