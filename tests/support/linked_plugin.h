// The plug-in linked into the test program itself rather than loaded: an
// entry point like the module's (without its version query), for tests that
// need to look at an instance's state or reset the process-wide noise
// counters between runs.
#pragma once

#include "abi/vst2/aeffect.h"
#include "dsp/processor.h"
#include "formats/vst2/mellix_vst2.h"

namespace mellix::test {

// Creates one instance with createEffectInstance and returns its record.
AEffect* VSTCALLBACK linkedEntry(audioMasterCallback audioMaster);

// The instance behind a record made by linkedEntry.
vst2::Mellix& mellixOf(AEffect* effect);

// Puts the four noise counters back to their start values, as at load time.
void resetNoiseCounters();

} // namespace mellix::test
