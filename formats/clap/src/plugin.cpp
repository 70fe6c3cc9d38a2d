// The plug-in record's entries. Each recovers the instance through one
// checked function, lets no exception back into the host, and runs float
// work under IEEE defaults whatever the host's thread left in the FPU.
#include "formats/clap/plugin.h"

#include "formats/clap/extensions.h"
#include "formats/clap/param_events.h"
#include "formats/common/ieee_guard.h"
#include "formats/common/split_block.h"
#include "model/value_policy.h"

#include <limits>
#include <optional>
#include <type_traits>

namespace mellix::clap {

namespace {

// A port's channels as the processor takes them: both pointers of one
// sample type, or none.
template <typename Sample> struct Channels {
    Sample* left = nullptr;
    Sample* right = nullptr;
    explicit operator bool() const { return left != nullptr && right != nullptr; }
};

template <typename Sample> Sample** channelArray(const clap_audio_buffer& buffer);
template <> float** channelArray<float>(const clap_audio_buffer& buffer) {
    return buffer.data32;
}
template <> double** channelArray<double>(const clap_audio_buffer& buffer) {
    return buffer.data64;
}

// The first port of a list if it is a stereo buffer of that sample type.
// A buffer's type is the one whose array is set, 32-bit if a host sets both.
template <typename Sample>
Channels<Sample> mainChannels(const clap_audio_buffer* ports, std::uint32_t count) {
    if (ports == nullptr || count == 0 || ports[0].channel_count != 2)
        return {};
    const bool is32 = ports[0].data32 != nullptr;
    if (is32 != std::is_same_v<Sample, float>)
        return {};
    Sample** channels = channelArray<Sample>(ports[0]);
    if (channels == nullptr)
        return {};
    return {channels[0], channels[1]};
}

template <typename Sample>
bool runPath(Processor& processor, const clap_process& block, float rate, EventChanges& changes) {
    const Channels<Sample> in = mainChannels<Sample>(block.audio_inputs, block.audio_inputs_count);
    const Channels<Sample> out =
        mainChannels<Sample>(block.audio_outputs, block.audio_outputs_count);
    if (!in || !out)
        return false;
    formats::processSplit<Sample>(processor, in.left, in.right, out.left, out.right,
                                  static_cast<std::int32_t>(block.frames_count), rate, changes);
    return true;
}

} // namespace

Plugin::Plugin(const clap_host* host)
    : plugin{&descriptor(),   this,           init,  destroy, activate,  deactivate,
             startProcessing, stopProcessing, reset, process, extension, onMainThread},
      host(host) {}

// Ours carry our descriptor, and data that points at the instance whose
// record it is; the check reads nothing through the data pointer.
Plugin* Plugin::from(const clap_plugin* record) {
    if (record == nullptr || record->desc != &descriptor() || record->plugin_data == nullptr)
        return nullptr;
    auto* self = static_cast<Plugin*>(record->plugin_data);
    return self->record() == record ? self : nullptr;
}

void Plugin::hostRescanValues() const {
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
}

// Asked for only when a preset is loaded, so that a scan's visit stays one
// extension query.
const clap_host_preset_load* Plugin::hostPresetLoad() const {
    if (!initialised || host->get_extension == nullptr)
        return nullptr;
    const void* load = host->get_extension(host, CLAP_EXT_PRESET_LOAD);
    if (load == nullptr)
        load = host->get_extension(host, CLAP_EXT_PRESET_LOAD_COMPAT);
    return static_cast<const clap_host_preset_load*>(load);
}

void Plugin::hostPresetLoaded(std::uint32_t kind, const char* location, const char* loadKey) const {
    const clap_host_preset_load* ext = hostPresetLoad();
    if (ext != nullptr && ext->loaded != nullptr)
        ext->loaded(host, kind, location, loadKey);
}

void Plugin::hostPresetError(std::uint32_t kind, const char* location, const char* loadKey,
                             const char* message) const {
    const clap_host_preset_load* ext = hostPresetLoad();
    if (ext != nullptr && ext->on_error != nullptr)
        ext->on_error(host, kind, location, loadKey, 0, message);
}

bool Plugin::init(const clap_plugin* record) {
    Plugin* self = from(record);
    if (self == nullptr)
        return false;
    if (!self->initialised) {
        self->initialised = true;
        // From here on the host may be asked; its extensions may be missing.
        if (self->host->get_extension != nullptr)
            self->hostParams = static_cast<const clap_host_params*>(
                self->host->get_extension(self->host, CLAP_EXT_PARAMS));
    }
    return true;
}

void Plugin::destroy(const clap_plugin* record) {
    delete from(record);
}

bool Plugin::activate(const clap_plugin* record, double rate, std::uint32_t, std::uint32_t) {
    Plugin* self = from(record);
    if (self == nullptr || self->isActive())
        return false;
    const formats::ScopedIeeeArithmetic ieee;
    const std::optional<float> sampleRate = usableSampleRate(rate);
    if (!sampleRate)
        return false;
    self->sampleRate = *sampleRate;
    self->model.reset();
    self->active.store(true, std::memory_order_relaxed);
    return true;
}

void Plugin::deactivate(const clap_plugin* record) {
    if (Plugin* self = from(record)) {
        self->processing.store(false, std::memory_order_relaxed);
        self->active.store(false, std::memory_order_relaxed);
    }
}

bool Plugin::startProcessing(const clap_plugin* record) {
    Plugin* self = from(record);
    if (self == nullptr || !self->isActive())
        return false;
    self->processing.store(true, std::memory_order_relaxed);
    return true;
}

void Plugin::stopProcessing(const clap_plugin* record) {
    if (Plugin* self = from(record))
        self->processing.store(false, std::memory_order_relaxed);
}

void Plugin::reset(const clap_plugin* record) {
    if (Plugin* self = from(record))
        self->model.reset();
}

clap_process_status Plugin::process(const clap_plugin* record, const clap_process* block) {
    Plugin* self = from(record);
    if (self == nullptr || block == nullptr || !self->isActive())
        return CLAP_PROCESS_ERROR;
    const formats::ScopedIeeeArithmetic ieee;
    return self->run(*block);
}

// A block the plug-in cannot process (no frames, buffers it cannot read or
// write) still applies its events, so that the values are those the host
// sent; the audio and the stages stay untouched.
clap_process_status Plugin::run(const clap_process& block) {
    constexpr auto kMaxFrames =
        static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (block.frames_count == 0 || block.frames_count > kMaxFrames) {
        applyAll(model, block.in_events);
        return block.frames_count == 0 ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
    }
    EventChanges changes(block.in_events, static_cast<std::int32_t>(block.frames_count));
    if (runPath<float>(model, block, sampleRate, changes) ||
        runPath<double>(model, block, sampleRate, changes))
        return CLAP_PROCESS_CONTINUE;
    applyAll(model, block.in_events);
    return CLAP_PROCESS_ERROR;
}

const void* Plugin::extension(const clap_plugin* record, const char* id) {
    return from(record) != nullptr ? pluginExtension(id) : nullptr;
}

void Plugin::onMainThread(const clap_plugin*) {}

} // namespace mellix::clap
