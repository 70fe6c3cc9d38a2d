/*
 * Works out which plug-in file a run loaded and which other installed copies a host might pick up
 * instead. loadedPlugin reduces the open plug-in to a format, a path and, for LV2, a URI;
 * otherCopies looks through the folders searchFolders gives for that format, and
 * otherCopiesWarning turns what was found into one line per copy. Copies are told apart by
 * comparing path strings, so paths on both sides must go through real() first.
 */
#include "app/plugin_copies.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace mellix::render {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLv2Uri = "urn:tallowpine:mellix";

// canonical() resolves symlinks, so a file reached by two routes gives one string. It fails for a
// path that does not exist; the absolute path with its "." and ".." parts folded stands in then.
std::string real(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    return error ? fs::absolute(path, error).lexically_normal().string() : canonical.string();
}

std::string identityValue(const HostedPlugin& plugin, const std::string& key) {
    for (const InfoLine& line : plugin.identity().lines)
        if (line.key == key)
            return line.value;
    return "";
}

// A file:// URI's path, with %XX escapes decoded.
std::string fromFileUri(const std::string& uri) {
    std::string text = uri.rfind("file://", 0) == 0 ? uri.substr(7) : uri;
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "a%20b" the digits "20" are read in base 16 as 32, a space, and i skips past them. A
        // '%' with fewer than two characters after it is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

std::vector<std::string> split(const char* list) {
    std::vector<std::string> parts;
    std::stringstream in(list);
    // Empty parts are dropped: "/a::/b" gives "/a" and "/b".
    for (std::string part; std::getline(in, part, ':');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string home() {
    const char* h = std::getenv("HOME");
    return h != nullptr ? h : "";
}

bool mentionsUri(const fs::path& bundle) {
    std::ifstream in(bundle / "manifest.ttl");
    // The angle brackets in the search keep a longer URI that merely begins with this one from
    // matching. A folder without a readable manifest.ttl gives empty text and so no match.
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return text.find(std::string("<") + kLv2Uri + ">") != std::string::npos;
}

// Files or bundles named `name` in `folder` and its subfolders, as hosts
// scan them (a few levels deep).
void findNamed(const fs::path& folder, const std::string& name, int depth,
               std::vector<std::string>& found) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        if (path.filename() == name) {
            found.push_back(real(path));
            // A match may itself be a bundle folder, so it is recorded and not searched inside.
            continue;
        }
        // With the depth of 3 that otherCopies passes, the deepest match is folder/a/b/c/name.
        // Bundles under other names are not entered, as their contents are not separate installs.
        if (depth > 0 && it->is_directory(error) && path.extension() != ".vst3" &&
            path.extension() != ".lv2")
            findNamed(path, name, depth - 1, found);
    }
}

} // namespace

LoadedPlugin loadedPlugin(const HostedPlugin& plugin, const std::string& where) {
    const std::string first = plugin.identity().lines.empty() ? "" : plugin.identity().lines[0].key;
    LoadedPlugin loaded;
    // The key of the first identity line tells the format; a plug-in with no lines or another key
    // counts as VST 2.4.
    if (first == "LV2 plug-in") {
        loaded.format = "LV2";
        loaded.uri = identityValue(plugin, "LV2 plug-in");
        // The LV2 path comes from the plug-in's own bundle line rather than from `where`, and is
        // the bundle folder, which is what otherCopies collects for LV2.
        loaded.path = real(fromFileUri(identityValue(plugin, "bundle")));
    } else if (first == "VST3 bundle") {
        loaded.format = "VST3";
        loaded.path = real(where);
    } else if (first == "CLAP plug-in") {
        loaded.format = "CLAP";
        loaded.path = real(where);
    } else {
        loaded.format = "VST 2.4";
        loaded.path = real(where);
    }
    return loaded;
}

std::vector<std::string> searchFolders(const std::string& format) {
    const std::string h = home();
    auto withHome = [&](std::vector<std::string> folders, const char* variable,
                        std::vector<std::string> user) {
        // The order is the variable's folders, then those under HOME, then the system ones.
        // Without HOME the user folders are left out, so none becomes a path from the root.
        std::vector<std::string> all;
        if (const char* path = std::getenv(variable); path != nullptr && *path != '\0')
            all = split(path);
        if (!h.empty())
            for (const std::string& u : user)
                all.push_back(h + "/" + u);
        all.insert(all.end(), folders.begin(), folders.end());
        return all;
    };
    if (format == "LV2") {
        // LV2_PATH replaces the default folders, whereas the variables of the other formats add to
        // theirs.
        if (const char* path = std::getenv("LV2_PATH"); path != nullptr && *path != '\0')
            return split(path);
        return withHome({"/usr/local/lib/lv2", "/usr/lib/lv2"}, "", {".lv2"});
    }
    if (format == "VST3")
        return withHome({"/usr/local/lib/vst3", "/usr/lib/vst3"}, "VST3_PATH", {".vst3"});
    if (format == "CLAP")
        return withHome({"/usr/local/lib/clap", "/usr/lib/clap"}, "CLAP_PATH", {".clap"});
    return withHome(
        {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/local/lib/lxvst", "/usr/lib/lxvst"},
        "VST_PATH", {".vst", ".lxvst"});
}

std::vector<std::string> otherCopies(const LoadedPlugin& loaded) {
    std::vector<std::string> found;
    for (const std::string& folder : searchFolders(loaded.format)) {
        if (loaded.format == "LV2") {
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error))
                if (it->is_directory(error) && mentionsUri(it->path()))
                    found.push_back(real(it->path()));
            continue;
        }
        const std::string name = loaded.format == "VST3"   ? "Mellix.vst3"
                                 : loaded.format == "CLAP" ? "Mellix.clap"
                                                           : "Mellix.so";
        findNamed(folder, name, 3, found);
    }
    // unique() drops only neighbouring duplicates, so the sort must come first. Duplicates arise
    // when search folders overlap or link to each other.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    found.erase(std::remove(found.begin(), found.end(), loaded.path), found.end());
    return found;
}

std::string loadedFileLine(const LoadedPlugin& loaded) {
    // Padded to the same 16 columns as the lines describePlugin writes.
    return "loaded from:    " + loaded.path + "\n";
}

std::string otherCopiesWarning(const LoadedPlugin& loaded, const std::vector<std::string>& copies) {
    std::string text;
    for (const std::string& copy : copies) {
        if (loaded.format == "LV2")
            text += "mellix-render: warning: another bundle describes " + loaded.uri +
                    " on the LV2 path: " + copy + " (beside " + loaded.path +
                    "; lilv and LV2 hosts load only one of the two)\n";
        else
            text += "mellix-render: warning: another copy of Mellix (" + loaded.format +
                    ") is in the folders hosts search: " + copy + " (this run loaded " +
                    loaded.path + "; a host may load the other)\n";
    }
    return text;
}

} // namespace mellix::render
