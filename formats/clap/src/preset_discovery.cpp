// The preset-discovery factory: one provider with one location inside the
// plug-in, flagged as factory content, whose presets are the model's table
// with the slug as each one's load key. The provider keeps nothing but the
// indexer, so any number may exist on any threads.
#include "formats/clap/presets.h"

#include "abi/clap/plugin.h"
#include "model/identity.h"
#include "model/presets.h"

#include <cstring>
#include <new>

namespace mellix::clap {

namespace {

// Its address marks a record as ours: providerOf compares the pointer, while create compares the
// id text the host passes in.
const clap_preset_discovery_provider_descriptor kProviderDescriptor{
    CLAP_VERSION, "com.tallowpine.mellix.factory-presets", "Mellix factory presets", kVendorString};

// Allocated by create and freed by providerDestroy. The indexer is borrowed, never deleted here,
// and has to be alive when providerInit calls through it.
struct Provider {
    clap_preset_discovery_provider record;
    const clap_preset_discovery_indexer* indexer;
};

// Null for a null record or one that is not ours, as for the plug-in's.
const Provider* providerOf(const clap_preset_discovery_provider* record) {
    if (record == nullptr || record->desc != &kProviderDescriptor ||
        record->provider_data == nullptr)
        return nullptr;
    const auto* self = static_cast<const Provider*>(record->provider_data);
    // A copy of our record still carries a pointer to the original instance, but sits at another
    // address than that instance's own record, so it is refused.
    return &self->record == record ? self : nullptr;
}

bool CLAP_ABI providerInit(const clap_preset_discovery_provider* record) {
    const Provider* self = providerOf(record);
    // The indexer pointer itself needs no null test here, as create refuses a null one before a
    // Provider exists.
    if (self == nullptr || self->indexer->declare_location == nullptr)
        return false;
    // A local, so the pointer handed to the indexer is good only during the call. The last field,
    // the path, is null because the presets live in the plug-in and not in a file.
    const clap_preset_discovery_location location{CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                  kFactoryLocationName,
                                                  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return self->indexer->declare_location(self->indexer, &location);
}

void CLAP_ABI providerDestroy(const clap_preset_discovery_provider* record) {
    // A null or foreign record comes back from providerOf as null, and deleting null does nothing.
    delete providerOf(record);
}

bool CLAP_ABI getMetadata(const clap_preset_discovery_provider* record, std::uint32_t kind,
                          const char*, const clap_preset_discovery_metadata_receiver* receiver) {
    if (providerOf(record) == nullptr || receiver == nullptr || receiver->begin_preset == nullptr ||
        kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        return false;
    const clap_universal_plugin_id plugin{"clap", kClapId};
    for (const FactoryPreset& preset : kFactoryPresets) {
        // A receiver that answers false ends the listing early, and the result is still true;
        // false is kept for arguments refused above.
        if (!receiver->begin_preset(receiver, preset.name, preset.slug))
            break;
        // These calls describe the preset just begun, so they have to follow its begin_preset.
        // Either callback may be absent and is then skipped.
        if (receiver->add_plugin_id != nullptr)
            receiver->add_plugin_id(receiver, &plugin);
        if (receiver->add_creator != nullptr)
            receiver->add_creator(receiver, kVendorString);
    }
    return true;
}

const void* CLAP_ABI providerExtension(const clap_preset_discovery_provider*, const char*) {
    return nullptr;
}

std::uint32_t CLAP_ABI count(const clap_preset_discovery_factory*) {
    return 1;
}

const clap_preset_discovery_provider_descriptor* CLAP_ABI
getDescriptor(const clap_preset_discovery_factory*, std::uint32_t index) {
    return index == 0 ? &kProviderDescriptor : nullptr;
}

const clap_preset_discovery_provider* CLAP_ABI create(const clap_preset_discovery_factory*,
                                                      const clap_preset_discovery_indexer* indexer,
                                                      const char* providerId) {
    if (indexer == nullptr || providerId == nullptr ||
        std::strcmp(providerId, kProviderDescriptor.id) != 0 ||
        !clapVersionIsCompatible(indexer->clap_version))
        return nullptr;
    // The nothrow form turns a failed allocation into a null result, so no exception crosses into
    // the host.
    auto* self = new (std::nothrow) Provider{};
    if (self == nullptr)
        return nullptr;
    self->indexer = indexer;
    // The second field points back at the instance, which is how providerOf recovers it from the
    // bare record.
    self->record = {&kProviderDescriptor, self,        providerInit,
                    providerDestroy,      getMetadata, providerExtension};
    return &self->record;
}

} // namespace

const clap_preset_discovery_factory kPresetDiscoveryFactory{count, getDescriptor, create};

} // namespace mellix::clap
