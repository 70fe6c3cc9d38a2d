// Who the plug-in says it is, and the capability texts it answers 1 to.
#pragma once

#include "host/aeffect.h"

#include <array>

namespace mellix {

inline constexpr char kEffectName[] = "Mellix";
inline constexpr char kVendorString[] = "tallowpine";
inline constexpr char kProductString[] = "tallowpine Mellix";
inline constexpr VstInt32 kVendorVersion = 1000;
inline constexpr VstInt32 kUniqueId = fourCharCode('m', 'e', 'l', 'l');
inline constexpr char kDefaultProgramName[] = "Default";

inline constexpr std::array<const char*, 3> kCanDoTexts{"plugAsChannelInsert", "plugAsSend",
                                                        "x2in2out"};

} // namespace mellix
