// The LV2 plug-in's URI and port layout. The control ports come first, at
// the indices of the parameters they carry, then the four audio ports.
#pragma once

#include "plugin/parameters.h"

#include <cstdint>

namespace mellix::lv2 {

inline constexpr char kPluginUri[] = "urn:tallowpine:mellix";

enum PortIndex : std::uint32_t {
    kPortStrength = kParamStrength,
    kPortOutput = kParamOutput,
    kPortDryWet = kParamDryWet,
    kPortInLeft = 3,
    kPortInRight = 4,
    kPortOutLeft = 5,
    kPortOutRight = 6,
    kNumPorts = 7,
};

} // namespace mellix::lv2
