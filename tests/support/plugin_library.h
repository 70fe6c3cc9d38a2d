// Loads a plug-in module as a host does and finds its entry point.
#pragma once

#include "abi/vst2/aeffect.h"

#include <string>

namespace mellix::test {

class PluginLibrary {
  public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& error() const { return lastError; }
    // A named symbol of the module, or null.
    void* symbol(const char* name) const;
    // VSTPluginMain, falling back to main.
    VstPluginMainProc entry() const;

  private:
    void* handle = nullptr;
    std::string lastError;
};

// The Mellix module built beside the tests.
const char* pluginPath();

} // namespace mellix::test
