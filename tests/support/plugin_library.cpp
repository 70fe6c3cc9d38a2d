/*
 * Loads a module on construction and unloads it on destruction, so pointers from symbol or entry
 * must not outlive the object. A failed load leaves the handle null and a message in lastError;
 * lookups then give null.
 */
#include "plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mellix::test {

#if defined(_WIN32)
PluginLibrary::PluginLibrary(const std::string& path) {
    handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle == nullptr)
        lastError = "LoadLibrary failed with error " + std::to_string(GetLastError());
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr)
        FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

void* PluginLibrary::symbol(const char* name) const {
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}
#else
PluginLibrary::PluginLibrary(const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here, not at their first call; RTLD_LOCAL keeps the
    // module's symbols from resolving later loads.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read once into a local, since dlerror clears its message and a second call would give
        // null.
        const char* message = dlerror();
        lastError = message != nullptr ? message : "dlopen failed";
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr)
        dlclose(handle);
}

void* PluginLibrary::symbol(const char* name) const {
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}
#endif

VstPluginMainProc PluginLibrary::entry() const {
    void* entryPoint = symbol("VSTPluginMain");
    // Tried second, so a module exporting both names is entered through VSTPluginMain.
    if (entryPoint == nullptr)
        entryPoint = symbol("main");
    return reinterpret_cast<VstPluginMainProc>(entryPoint);
}

const char* pluginPath() {
    return MELLIX_PLUGIN_PATH;
}

} // namespace mellix::test
