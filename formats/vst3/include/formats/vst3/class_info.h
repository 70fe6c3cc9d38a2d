// What the factory says about its one class, in one place for the factory
// and the generated moduleinfo.json, so the two cannot disagree.
#pragma once

#include "abi/vst3/factory.h"
#include "abi/vst3/migration.h"
#include "model/identity.h"

namespace mellix::vst3 {

inline constexpr char kCategory[] = "Audio Module Class";
// The interface version our declarations follow.
inline constexpr char kSdkVersion[] = "VST 3.7.14";
inline constexpr abi::vst3::int32 kFactoryFlags = abi::vst3::PFactoryInfo::kUnicode;
inline constexpr abi::vst3::uint32 kClassFlags = 0; // one object: not distributable

inline constexpr auto kClassIdWords =
    abi::vst3::vst2MigrationWords(static_cast<abi::vst3::uint32>(kVst2UniqueId), kEffectName);
static_assert(kClassIdWords[0] == kVst3ClassIdWords[0] &&
                  kClassIdWords[1] == kVst3ClassIdWords[1] &&
                  kClassIdWords[2] == kVst3ClassIdWords[2] &&
                  kClassIdWords[3] == kVst3ClassIdWords[3],
              "the class id follows from the VST 2.4 id and name, and never changes");

inline constexpr abi::vst3::Uid kClassId =
    abi::vst3::makeUid(kClassIdWords[0], kClassIdWords[1], kClassIdWords[2], kClassIdWords[3]);

} // namespace mellix::vst3
