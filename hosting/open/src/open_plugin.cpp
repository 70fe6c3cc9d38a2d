// Which host a --plugin argument needs: a directory named *.vst3 is a VST3
// bundle, another directory an LV2 bundle, a URI names an installed LV2
// plug-in, a .clap file is a CLAP module, anything else is a VST 2.4 library.
#include "hosting/open_plugin.h"

#include "hosting/clap/clap_plugin.h"
#include "hosting/lv2/lv2_plugin.h"
#include "hosting/vst2/vst2_plugin.h"
#include "hosting/vst3/vst3_plugin.h"

#include <cctype>
#include <filesystem>

namespace mellix::hosting {

namespace {

// "scheme:rest" with a scheme of a letter then letters, digits, + - or .
// (RFC 3986), long enough not to be a drive letter.
bool looksLikeUri(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || colon + 1 == text.size())
        return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<HostedPlugin> openPlugin(const std::string& where, const PluginChoice& choice) {
    std::error_code error;
    if (std::filesystem::is_directory(where, error)) {
        const std::filesystem::path dir = std::filesystem::path(where).lexically_normal();
        const auto last = dir.filename().empty() ? dir.parent_path() : dir;
        if (last.extension() == ".vst3")
            return std::make_unique<vst3::Vst3Plugin>(where, choice.vst3ClassId);
        return std::make_unique<lv2::Lv2Plugin>(where, true);
    }
    if (looksLikeUri(where) && !std::filesystem::exists(where, error))
        return std::make_unique<lv2::Lv2Plugin>(where, false);
    if (std::filesystem::path(where).extension() == ".clap")
        return std::make_unique<clap::ClapPlugin>(where, choice.clapHost, choice.clapId);
    return std::make_unique<vst2::Vst2Plugin>(where);
}

} // namespace mellix::hosting
