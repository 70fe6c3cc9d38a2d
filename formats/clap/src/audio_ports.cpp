// One main stereo port each way, 32-bit or 64-bit samples, and the two a
// pair that may share buffers (the processor reads a frame's inputs before
// it writes its outputs).
#include "formats/clap/extensions.h"

#include "formats/clap/plugin.h"
#include "formats/common/host_text.h"

namespace mellix::clap {

namespace {

constexpr clap_id kMainPortId = 0;

// Main thread: one port each way.
std::uint32_t CLAP_ABI portCount(const clap_plugin* record, bool) {
    return Plugin::from(record) != nullptr ? 1 : 0;
}

// Main thread: the port at index 0 of a direction.
bool CLAP_ABI portInfo(const clap_plugin* record, std::uint32_t index, bool isInput,
                       clap_audio_port_info* info) {
    if (Plugin::from(record) == nullptr || index != 0 || info == nullptr)
        return false;
    info->id = kMainPortId;
    formats::copyHostText(info->name, isInput ? "Input" : "Output", CLAP_NAME_SIZE - 1);
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = kMainPortId;
    return true;
}

} // namespace

const clap_plugin_audio_ports kAudioPorts{portCount, portInfo};

} // namespace mellix::clap
