#include "hosting/common/module_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mellix::hosting {

#if defined(_WIN32)
// The build hands over paths with forward slashes, which LoadLibrary does not
// promise to accept; under Wine a rooted path lies on the drive of the
// current folder, which maps the Unix root.
ModuleLibrary::ModuleLibrary(const std::string& path) {
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    // No error dialog if the file is missing or broken: the caller reports it.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle = reinterpret_cast<void*>(LoadLibraryA(windowsPath.c_str()));
    const DWORD error = GetLastError();
    SetErrorMode(previousMode);
    if (handle == nullptr)
        lastError = "LoadLibrary(" + windowsPath + ") failed with error " + std::to_string(error);
}

ModuleLibrary::~ModuleLibrary() {
    if (handle != nullptr)
        FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

void* ModuleLibrary::symbol(const char* name) const {
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}
#else
ModuleLibrary::ModuleLibrary(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        lastError = message != nullptr ? message : "not a loadable library";
    }
}

ModuleLibrary::~ModuleLibrary() {
    if (handle != nullptr)
        dlclose(handle);
}

void* ModuleLibrary::symbol(const char* name) const {
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}
#endif

} // namespace mellix::hosting
