// Implemented by the plug-in: creates one instance on the heap, or returns
// null when it cannot be created (nothing stays allocated then).
#pragma once

#include "abi/vst2/aeffect.h"

namespace mellix::vst2 {

class AudioEffect;

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

} // namespace mellix::vst2
