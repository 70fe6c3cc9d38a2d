// One Mellix instance as a host drives it: created through the loaded
// module's entry point, steered and run only through its AEffect record.
#pragma once

#include "abi/vst2/aeffect.h"
#include "support/plugin_library.h"

namespace mellix::bench {

// The built module, loaded once for the whole benchmark run.
const test::PluginLibrary& pluginLibrary();

class PluginInstance {
  public:
    PluginInstance();
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    explicit operator bool() const { return fx != nullptr; }
    void setSampleRate(float rate) const;
    void setStrength(float strength) const;

    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int frames) const;
    void process(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                 int frames) const;

  private:
    AEffect* fx = nullptr;
};

} // namespace mellix::bench
