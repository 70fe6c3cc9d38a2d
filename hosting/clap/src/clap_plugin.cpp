/*
 * Drives one CLAP plug-in through the HostedPlugin interface. Construction loads the module,
 * creates and initialises the instance, then stores the main ports' channel counts and the
 * parameter descriptions, which later methods look up by index. Parameter changes meet in
 * `pending`: an inactive instance gets them by flush, a running one with its next block, and the
 * list is emptied after either. When the plug-in refuses to load, start, process, or save or load
 * its state, a HostError is thrown.
 */
#include "hosting/clap/clap_plugin.h"

#include "hosting/clap/streams.h"
#include "hosting/common/host_error.h"

#include <cstring>

namespace mellix::hosting::clap {

namespace {

// A descriptor's text may be null, and a std::string must not be built from a null pointer, so
// null reads as empty.
std::string describe(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

ClapPlugin::ClapPlugin(const std::string& path, ClapHost::Names names, const std::string& pluginId)
    : HostedPlugin(path), module(path), host(names) {
    if (!module.loaded())
        throw HostError(module.error());
    // Must come first: it sets `plugin`, which both readers below pass to the extensions. A throw
    // from any of the three skips ~ClapPlugin(), so cleaning up is then left to the members' own
    // destructors.
    createPlugin(pluginId);
    readPorts();
    readParameters();
}

ClapPlugin::~ClapPlugin() {
    stopProcessing();
}

void ClapPlugin::createPlugin(const std::string& pluginId) {
    const clap_plugin_descriptor* d = module.descriptor(pluginId.c_str());
    if (d == nullptr || d->id == nullptr)
        throw HostError("CLAP module " + location() + " describes no plug-in");
    instance = std::make_unique<ClapInstance>(module, host, false, d->id);
    if (!*instance)
        throw HostError("CLAP plug-in " + describe(d->id) + " in " + location() +
                        " could not be created");
    if (!instance->initialise())
        throw HostError("CLAP plug-in " + describe(d->id) + " failed to initialise");
    // Set last, once initialise() has succeeded; the other methods call through this pointer
    // without checking it.
    plugin = instance->plugin;
}

// The main port each way (index 0); other ports are left unconnected.
void ClapPlugin::readPorts() {
    const clap_plugin_audio_ports* ports = instance->ports;
    bool both64 = true;
    for (const bool input : {true, false}) {
        clap_audio_port_info info{};
        // The order of the tests matters: a null extension must not be called, and port 0 may be
        // asked for only when there is one. A plug-in without an audio input is refused just as
        // one without an output.
        if (ports == nullptr || ports->count(plugin, input) == 0 ||
            !ports->get(plugin, 0, input, &info))
            throw HostError("CLAP plug-in " + location() + " has no audio " +
                            (input ? "input" : "output"));
        (input ? inputChannels : outputChannels) = info.channel_count;
        // One port without the flag is enough to rule out double: input with it and output without
        // it gives false.
        both64 = both64 && (info.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS) != 0;
    }
    ports64 = both64;
}

void ClapPlugin::readParameters() {
    const clap_plugin_params* params = instance->params;
    if (params == nullptr)
        return;
    const std::uint32_t count = params->count(plugin);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info info{};
        if (!params->get_info(plugin, i, &info))
            throw HostError("CLAP plug-in " + location() + " describes no parameter " +
                            std::to_string(i));
        // The position in `infos` is the index callers use; the plug-in itself is addressed by the
        // entry's `id`. Without the params extension the list stays empty and no index is valid.
        infos.push_back(info);
    }
}

std::string ClapPlugin::pluginId() const {
    return describe(plugin->desc->id);
}

std::string ClapPlugin::name() const {
    return describe(plugin->desc->name);
}

std::string ClapPlugin::parameterName(int index) const {
    return infos[static_cast<std::size_t>(index)].name;
}

// Maps 0..1 linearly onto the parameter's own range: with -60 to 12, 0.5 gives -60 + 0.5 * 72 =
// -24. Nothing is clamped, so a value outside 0..1 lands outside the range.
double ClapPlugin::plainValue(int index, float normalised) const {
    const clap_param_info& p = infos[static_cast<std::size_t>(index)];
    return p.min_value + static_cast<double>(normalised) * (p.max_value - p.min_value);
}

float ClapPlugin::parameter(int index) const {
    const clap_param_info& p = infos[static_cast<std::size_t>(index)];
    // get_value's result is ignored: if it fails without writing, the default stands. A change
    // still waiting in `pending` is not seen here until a block has run.
    double value = p.default_value;
    instance->params->get_value(plugin, p.id, &value);
    const double range = p.max_value - p.min_value;
    // The inverse of plainValue(): -24 in -60 to 12 gives 36 / 72 = 0.5. An empty range gives 0
    // instead of a division by zero.
    return static_cast<float>(range > 0.0 ? (value - p.min_value) / range : 0.0);
}

std::string ClapPlugin::parameterDisplay(int index) const {
    const clap_param_info& p = infos[static_cast<std::size_t>(index)];
    double value = p.default_value;
    instance->params->get_value(plugin, p.id, &value);
    char text[CLAP_NAME_SIZE] = {};
    // The plug-in words the plain value, not the normalised one; if it cannot, the text is empty.
    if (!instance->params->value_to_text(plugin, p.id, value, text, sizeof text))
        return {};
    return text;
}

// Appends without sorting, while CLAP wants input events in order of time, so callers must queue
// by ascending frame. The cookie is handed back as the plug-in gave it, to spare it a lookup by
// id.
void ClapPlugin::queue(int frame, int index, float value) {
    const clap_param_info& p = infos[static_cast<std::size_t>(index)];
    pending.value(static_cast<std::uint32_t>(frame), p.id, plainValue(index, value), p.cookie);
}

// While processing, a change waits for the next block's first frame; else
// flush applies it now.
void ClapPlugin::setParameter(int index, float value) {
    queue(0, index, value);
    if (instance->active)
        return;
    instance->flush(pending);
    // Without this the same change would be sent again with the next flush or block.
    pending.clear();
}

std::vector<std::uint8_t> ClapPlugin::state() const {
    OutStream out;
    if (instance->state == nullptr || !instance->state->save(plugin, out.stream()))
        throw HostError("CLAP plug-in " + location() + " cannot save its state");
    return out.bytes;
}

void ClapPlugin::setState(std::span<const std::uint8_t> bytes) {
    InStream in(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    if (instance->state == nullptr || !instance->state->load(plugin, in.stream()))
        throw HostError("CLAP plug-in " + location() + " refuses the state (" +
                        std::to_string(bytes.size()) + " bytes)");
}

std::string ClapPlugin::missingPath(bool doublePrecision) const {
    if (doublePrecision && !ports64)
        return "declares no 64-bit audio ports; render it without --double";
    return {};
}

void ClapPlugin::startProcessing(double sampleRate, int maxBlock, bool) {
    // CLAP allows activation only of a deactivated plug-in, so a restart with another rate or
    // block size has to stop first. The precision is not needed here, as run() takes it from the
    // sample type.
    stopProcessing();
    if (!instance->activate(sampleRate, static_cast<std::uint32_t>(maxBlock)))
        throw HostError("CLAP plug-in " + location() + " refuses to run at " +
                        std::to_string(sampleRate) + " Hz");
    if (!plugin->start_processing(plugin))
        throw HostError("CLAP plug-in " + location() + " refuses to start processing");
}

void ClapPlugin::stopProcessing() {
    // Also reached when nothing was started, from startProcessing() and the destructor, so it must
    // accept an inactive instance.
    instance->stop();
}

template <typename Sample> void ClapPlugin::run(Sample** inputs, Sample** outputs, int frames) {
    OutputEvents sink;
    const AudioBlock<Sample> block(inputs, inputChannels, outputs, outputChannels,
                                   static_cast<std::uint32_t>(frames), pending.input(), &sink.list);
    const clap_process_status status = instance->run(block.process);
    // Cleared before the status is looked at, so that the changes of a failed block do not return
    // with the next one. `block` refers to `pending` and `sink`, hence not before the call.
    pending.clear();
    if (status == CLAP_PROCESS_ERROR)
        throw HostError("CLAP plug-in " + location() + " failed to process a block");
}

void ClapPlugin::processBlock(float** inputs, float** outputs, int frames) {
    run(inputs, outputs, frames);
}

void ClapPlugin::processBlock(double** inputs, double** outputs, int frames) {
    run(inputs, outputs, frames);
}

void ClapPlugin::processWithChanges(float** inputs, float** outputs, int frames,
                                    std::span<const BlockChange> changes) {
    // Changes from setParameter() are already queued at frame 0, so appending these keeps the
    // order of time as long as `changes` ascends: 0, then 0 and 32.
    for (const BlockChange& c : changes)
        queue(c.frame, c.index, c.value);
    run(inputs, outputs, frames);
}

void ClapPlugin::processWithChanges(double** inputs, double** outputs, int frames,
                                    std::span<const BlockChange> changes) {
    for (const BlockChange& c : changes)
        queue(c.frame, c.index, c.value);
    run(inputs, outputs, frames);
}

PluginIdentity ClapPlugin::identity() const {
    PluginIdentity id;
    const clap_plugin_descriptor& d = *plugin->desc;
    auto line = [&](const std::string& key, const std::string& value) {
        id.lines.push_back({key, value});
    };
    line("CLAP plug-in", describe(d.id));
    line("file", location());
    line("name", describe(d.name));
    line("vendor", describe(d.vendor));
    line("version", describe(d.version));
    line("description", describe(d.description));
    std::string features;
    // The list ends with a null entry and may itself be null, which leaves the line's value empty.
    for (const char* const* f = d.features; f != nullptr && *f != nullptr; ++f)
        features += (features.empty() ? "" : ", ") + std::string(*f);
    line("features", features);
    line("inputs", std::to_string(inputChannels));
    line("outputs", std::to_string(outputChannels));
    line("processing", ports64 ? "32-bit and 64-bit float" : "32-bit float");
    return id;
}

} // namespace mellix::hosting::clap
