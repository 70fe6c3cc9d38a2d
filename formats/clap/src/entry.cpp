// The module's one export: the entry record. init and deinit are counted, as
// hosts may nest them; there is no work behind them.
#include "abi/clap/plugin.h"
#include "formats/clap/plugin.h"
#include "formats/clap/presets.h"
#include "formats/common/export.h"

#include <cstring>
#include <mutex>

namespace mellix::clap {

namespace {

std::mutex initLock;
int initCount = 0;

// Any thread, never beside another entry call; may come nested.
bool CLAP_ABI entryInit(const char*) {
    const std::lock_guard<std::mutex> hold(initLock);
    ++initCount;
    return true;
}

// Matches an init; the same threads.
void CLAP_ABI entryDeinit() {
    const std::lock_guard<std::mutex> hold(initLock);
    if (initCount > 0)
        --initCount;
}

// Any thread, concurrently: the plug-in factory and the preset-discovery
// factory (under both its ids), null for every other id.
const void* CLAP_ABI entryFactory(const char* id) {
    if (id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &kFactory;
    if (id != nullptr && (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
                          std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0))
        return &kPresetDiscoveryFactory;
    return nullptr;
}

} // namespace
} // namespace mellix::clap

MELLIX_EXPORT const clap_plugin_entry clap_entry{
    CLAP_VERSION, mellix::clap::entryInit, mellix::clap::entryDeinit, mellix::clap::entryFactory};
