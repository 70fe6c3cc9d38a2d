// Loads a plug-in module as a host does (dlopen, or LoadLibrary in the
// Windows builds) and finds its symbols. A module that fails to load is
// reported by error(), never thrown: the tests look at it, the hosts turn it
// into their own message.
#pragma once

#include <string>

namespace mellix::hosting {

class ModuleLibrary {
  public:
    explicit ModuleLibrary(const std::string& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& error() const { return lastError; }
    // The platform's handle, for entry points that take it.
    void* native() const { return handle; }
    // A named symbol of the module, or null.
    void* symbol(const char* name) const;

  private:
    void* handle = nullptr;
    std::string lastError;
};

} // namespace mellix::hosting
