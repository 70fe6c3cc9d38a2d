/*
 * Answers a host's extension query by comparing the id's text with each served id in turn and
 * handing back the address of that constant table; preset-load answers to two ids.
 */
#include "formats/clap/extensions.h"

#include "formats/clap/presets.h"

#include <cstring>

namespace mellix::clap {

const void* pluginExtension(const char* id) {
    if (id == nullptr)
        return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 ||
        std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        return &kPresetLoad;
    return nullptr;
}

} // namespace mellix::clap
