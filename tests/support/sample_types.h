// The two processing paths as GoogleTest types: a test written once for
// `TypeParam` runs as .../Float and .../Double, one test case each.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace mellix::test {

using SampleTypes = ::testing::Types<float, double>;

struct SampleTypeNames {
    template <typename Sample> static std::string GetName(int) {
        return std::is_same_v<Sample, float> ? "Float" : "Double";
    }
};

// What a test expects in each path.
template <typename Sample, typename FloatValue, typename DoubleValue>
constexpr auto forPath(FloatValue inFloat, DoubleValue inDouble) {
    if constexpr (std::is_same_v<Sample, float>)
        return inFloat;
    else
        return inDouble;
}

} // namespace mellix::test
