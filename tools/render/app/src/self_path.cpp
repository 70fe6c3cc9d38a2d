#include "app/self_path.h"

#include "render/render_error.h"

#include <filesystem>

namespace mellix::render {

std::string executablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw RenderError("cannot find this program's own path: " + error.message());
    return path.string();
}

std::string defaultPluginPath() {
    const std::filesystem::path exe(executablePath());
    return (exe.parent_path() / ".." / "vst" / "Mellix.so").lexically_normal().string();
}

} // namespace mellix::render
