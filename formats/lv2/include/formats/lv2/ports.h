// The LV2 plug-in's port layout. The control ports come first, at the
// indices of the parameters they carry, then the four audio ports, then the
// gain-change meter (an output control port, added after the others so that
// their indices stay). Port indices and symbols are stored by hosts: they
// never change.
#pragma once

#include "model/parameters.h"

#include <array>
#include <cstdint>

namespace mellix::lv2 {

enum PortIndex : std::uint32_t {
    kPortStrength = kParamStrength,
    kPortOutput = kParamOutput,
    kPortDryWet = kParamDryWet,
    kPortInLeft = 3,
    kPortInRight = 4,
    kPortOutLeft = 5,
    kPortOutRight = 6,
    kPortGainChange = 7,
    kNumPorts = 8,
};

struct AudioPortInfo {
    PortIndex index;
    bool input;
    bool left; // its channel in the stereo group
    const char* symbol;
    const char* name;
    const char* comment;
};

inline constexpr std::array<AudioPortInfo, 4> kAudioPorts{{
    {kPortInLeft, true, true, "in_left", "Left In", "Left channel input"},
    {kPortInRight, true, false, "in_right", "Right In", "Right channel input"},
    {kPortOutLeft, false, true, "out_left", "Left Out", "Left channel output"},
    {kPortOutRight, false, false, "out_right", "Right Out", "Right channel output"},
}};

} // namespace mellix::lv2
