/*
 * Finds the plug-in to use when none is named, by building candidate paths from the running
 * program's own location and taking the first that is a regular file.
 */
#include "app/self_path.h"

#include "render/render_error.h"

#include <filesystem>

#ifndef MELLIX_INSTALLED_VST_FROM_BINDIR
// Taken relative to the program's directory, though an absolute path would replace that directory
// when joined.
#define MELLIX_INSTALLED_VST_FROM_BINDIR "../lib/vst"
#endif

namespace mellix::render {

std::string executablePath() {
    std::error_code error;
    // The error_code overload lets a failure reach the user as a RenderError instead of a
    // filesystem_error.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw RenderError("cannot find this program's own path: " + error.message());
    return path.string();
}

std::vector<std::string> defaultPluginCandidates() {
    const std::filesystem::path dir = std::filesystem::path(executablePath()).parent_path();
    // Relative to this program, so a moved install tree still finds its own
    // plug-in: first the build tree's layout, then the installed one.
    std::vector<std::string> candidates{
        (dir / ".." / "vst" / "Mellix.so").lexically_normal().string(),
        (dir / MELLIX_INSTALLED_VST_FROM_BINDIR / "Mellix.so").lexically_normal().string()};
    // With "../vst" configured, both paths normalise to the same text, and the failure message
    // would list it twice.
    if (candidates[1] == candidates[0])
        candidates.pop_back();
    return candidates;
}

std::string defaultPluginPath() {
    const std::vector<std::string> candidates = defaultPluginCandidates();
    std::string looked;
    for (const std::string& candidate : candidates) {
        // A candidate that cannot be examined counts as missing, so the search goes on.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
        looked += (looked.empty() ? "" : ", ") + candidate;
    }
    throw RenderError("no Mellix plug-in beside this program (looked for " + looked +
                      "): name one with --plugin");
}

} // namespace mellix::render
