// A VST 2.4 library loaded as a host loads it, and its entry point.
#pragma once

#include "abi/vst2/aeffect.h"
#include "hosting/common/module_library.h"

namespace mellix::hosting::vst2 {

class Vst2Module : public ModuleLibrary {
  public:
    using ModuleLibrary::ModuleLibrary;
    // VSTPluginMain, falling back to main; null when it exports neither.
    VstPluginMainProc entry() const;
};

} // namespace mellix::hosting::vst2
