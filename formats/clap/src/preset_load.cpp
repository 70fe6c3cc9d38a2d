// "clap.preset-load": a factory preset by its slug, from the plug-in
// location. Main thread: the values are set as a state load sets them, the
// host is asked to rescan the values, and the load is reported back.
#include "formats/clap/presets.h"

#include "formats/clap/plugin.h"
#include "formats/common/ieee_guard.h"
#include "model/presets.h"

#include <cstring>

namespace mellix::clap {

namespace {

const FactoryPreset* presetBySlug(const char* key) {
    if (key == nullptr)
        return nullptr;
    for (const FactoryPreset& p : kFactoryPresets)
        if (std::strcmp(p.slug, key) == 0)
            return &p;
    return nullptr;
}

bool CLAP_ABI fromLocation(const clap_plugin* record, std::uint32_t kind, const char* location,
                           const char* loadKey) {
    Plugin* self = Plugin::from(record);
    if (self == nullptr)
        return false;
    const FactoryPreset* preset =
        kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? presetBySlug(loadKey) : nullptr;
    if (preset == nullptr) {
        self->hostPresetError(kind, location, loadKey, "no such Mellix factory preset");
        return false;
    }
    {
        const formats::ScopedIeeeArithmetic ieee;
        self->processor().setParameters(preset->values);
    }
    self->hostRescanValues();
    self->hostPresetLoaded(kind, location, loadKey);
    return true;
}

} // namespace

const clap_plugin_preset_load kPresetLoad{fromLocation};

} // namespace mellix::clap
