// Implemented by the plug-in: creates one instance on the heap, or returns
// null when it cannot be created (nothing stays allocated then).
#pragma once

#include "aeffect.h"

class AudioEffect;

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
