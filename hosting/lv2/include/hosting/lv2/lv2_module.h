// Drives an LV2 module as a host does, without lilv: load the library, take
// its descriptor, instantiate, connect ports, run. The raw driver the tests
// use beside Lv2Plugin, which finds plug-ins through lilv.
#pragma once

#include "hosting/common/module_library.h"

#include <lv2/core/lv2.h>

#include <cstdint>
#include <string>

namespace mellix::hosting::lv2 {

class Lv2Module {
  public:
    explicit Lv2Module(const std::string& path);
    bool loaded() const { return descriptorAt != nullptr; }
    const std::string& error() const { return library.error(); }
    // A named symbol of the module, or null.
    void* symbol(const char* name) const { return library.symbol(name); }
    const LV2_Descriptor* descriptor(std::uint32_t index = 0) const;

  private:
    ModuleLibrary library;
    LV2_Descriptor_Function descriptorAt = nullptr;
};

// One instance, activated on creation, deactivated and cleaned up on
// destruction. Every port starts unconnected; `bundle` is the directory
// the plug-in is told it was found in.
class Lv2Instance {
  public:
    Lv2Instance(const LV2_Descriptor* descriptor, double sampleRate, const std::string& bundle);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    explicit operator bool() const { return handle != nullptr; }
    void connect(std::uint32_t port, void* data);
    void connect(std::uint32_t port, const float* data);
    void disconnect(std::uint32_t port) { connect(port, static_cast<void*>(nullptr)); }
    // Deactivates and activates again, as a host does to start over.
    void reactivate();
    void run(std::uint32_t frames);

  private:
    const LV2_Descriptor* desc;
    LV2_Handle handle = nullptr;
};

} // namespace mellix::hosting::lv2
