// The three parameters, declared once: index, name, unit label, default.
#pragma once

#include <array>
#include <cstdint>

namespace mellix {

// These numbers are positions in kParameters, and saved chunks hold the values in the same order,
// so renumbering would change what existing chunks mean.
enum ParameterIndex : std::int32_t {
    kParamStrength = 0,
    kParamOutput = 1,
    kParamDryWet = 2,
    kNumParameters = 3,
};

inline constexpr std::int32_t kNumPrograms = 0;

struct ParameterInfo {
    const char* name;
    const char* label;
    float defaultValue;
};

inline constexpr std::array<ParameterInfo, kNumParameters> kParameters{{
    {"Mellix", "", 0.0f},
    {"Output", "", 1.0f},
    {"Dry/Wet", "", 1.0f},
}};

// Callers cast to std::size_t after this test, so negative values must fail here; otherwise -1
// would become a huge index.
constexpr bool isParameterIndex(std::int32_t index) {
    return index >= 0 && index < kNumParameters;
}

} // namespace mellix
