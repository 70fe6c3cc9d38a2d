// The plug-in factory: one descriptor, and the creation of instances.
#include "formats/clap/plugin.h"

#include "model/identity.h"

#include <cstring>
#include <new>

namespace mellix::clap {

namespace {

// "transient-shaper": what Mellix does to a signal, softening its fast
// movement, is closest to that category among those hosts sort effects by.
constexpr const char* kFeatures[] = {"audio-effect", "stereo", "transient-shaper", nullptr};

constexpr clap_plugin_descriptor kDescriptor{CLAP_VERSION, kClapId,  kEffectName, kVendorString,
                                             "",           "",       "",          kVersionString,
                                             kDescription, kFeatures};

// The factory's three entries: any thread, concurrently.
std::uint32_t CLAP_ABI pluginCount(const clap_plugin_factory*) {
    return 1;
}

const clap_plugin_descriptor* CLAP_ABI pluginDescriptor(const clap_plugin_factory*,
                                                        std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

// Calls nothing in the host.
const clap_plugin* CLAP_ABI create(const clap_plugin_factory*, const clap_host* host,
                                   const char* pluginId) {
    return createPlugin(host, pluginId);
}

} // namespace

const clap_plugin_descriptor& descriptor() {
    return kDescriptor;
}

const clap_plugin_factory kFactory{pluginCount, pluginDescriptor, create};

const clap_plugin* createPlugin(const clap_host* host, const char* pluginId) {
    if (host == nullptr || pluginId == nullptr || std::strcmp(pluginId, kClapId) != 0 ||
        !clapVersionIsCompatible(host->clap_version))
        return nullptr;
    try {
        return (new Plugin(host))->record();
    } catch (...) {
        return nullptr; // the processor's storage, if any, is released
    }
}

} // namespace mellix::clap
