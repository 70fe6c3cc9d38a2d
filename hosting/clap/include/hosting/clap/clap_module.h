// A .clap module, loaded and its entry initialised once on construction,
// deinitialised after; or a plug-in linked into the program itself, by its
// entry record. A module that cannot be opened says why in error().
#pragma once

#include "abi/clap/plugin.h"
#include "hosting/common/module_library.h"

#include <optional>
#include <string>

namespace mellix::hosting::clap {

class ClapModule {
  public:
    explicit ClapModule(const std::string& path);
    // `path` is what the entry's init is told.
    ClapModule(const clap_plugin_entry& linked, const std::string& path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    bool loaded() const { return factory != nullptr; }
    const std::string& error() const { return problem; }
    // The descriptor of the plug-in with this id, else the factory's first
    // (null when it has none).
    const clap_plugin_descriptor* descriptor(const char* id = nullptr) const;

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

  private:
    void open(const std::string& path);
    std::optional<ModuleLibrary> library;
    bool initialised = false;
    std::string problem;
};

} // namespace mellix::hosting::clap
