// Who the plug-in says it is, in every format. The ids are stored in hosts'
// projects: they never change.
#pragma once

#include "model/version.h"

#include <cstdint>

namespace mellix {

inline constexpr char kEffectName[] = "Mellix";
inline constexpr char kVendorString[] = "tallowpine";
inline constexpr char kProductString[] = "tallowpine Mellix";
inline constexpr char kDescription[] = "Softens fast movement in a stereo signal.";
inline constexpr char kDefaultProgramName[] = "Default";

// VST 2.4: the four characters 'mell', first character in the top byte.
inline constexpr std::int32_t kVst2UniqueId = 0x6D656C6C;
// The version as VST 2.4 hosts read it: 1.0.0 is 1000.
inline constexpr std::int32_t kVendorVersion =
    kVersionMajor * 1000 + kVersionMinor * 100 + kVersionPatch;

inline constexpr char kLv2Uri[] = "urn:tallowpine:mellix";
// LV2 has no major version and reads an odd minor or micro version, or minor
// 0, as a development build. Releases map to even numbers that grow with the
// version: 1.0.0 is 200.0, 1.2.3 would be 204.6.
inline constexpr int kLv2MinorVersion = 2 * (100 * kVersionMajor + kVersionMinor);
inline constexpr int kLv2MicroVersion = 2 * kVersionPatch;

// CLAP: the plug-in id, reverse-domain. Stored in hosts' projects beside the
// parameter ids: it never changes.
inline constexpr char kClapId[] = "com.tallowpine.mellix";

// VST3: the class id, derived from kVst2UniqueId and the name by the
// interface's rule for taking over from a VST 2.4 plug-in (so hosts open it
// in place of the VST 2.4 build), as four 32-bit words and as the text hosts
// show. Parameter ids are the VST 2.4 indices.
inline constexpr std::uint32_t kVst3ClassIdWords[4] = {0x5653546D, 0x656C6C6D, 0x656C6C69,
                                                       0x78000000};
inline constexpr char kVst3ClassIdText[] = "5653546D656C6C6D656C6C6978000000";
inline constexpr char kVst3SubCategories[] = "Fx|Dynamics";

} // namespace mellix
