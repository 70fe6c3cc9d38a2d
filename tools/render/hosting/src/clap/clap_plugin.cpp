/*
 * Runs the first plug-in of a CLAP module behind the HostedPlugin interface. Construction loads
 * the module, creates the plug-in and caches its ports and parameter descriptions, which the other
 * methods then index. Parameter changes go through one queue, pending, which is handed over either
 * by a flush while idle or with the next block, and is emptied afterwards. Teardown runs in
 * reverse order of set-up: stop, destroy the plug-in, deinitialise the entry, unload the library.
 */
#include "clap_plugin.h"

#include "model/identity.h"
#include "render/render_error.h"

#include <dlfcn.h>

#include <cstring>

namespace mellix::render {

namespace {

// The host asks nothing of the plug-in back: rescans, clears and flush
// requests change nothing in a render, which reads values when it needs them.
void CLAP_ABI ignoreRequest(const clap_host*) {}
void CLAP_ABI ignoreRescan(const clap_host*, std::uint32_t) {}
void CLAP_ABI ignoreClear(const clap_host*, clap_id, std::uint32_t) {}

// host_data points at the hostParams that createPlugin stored there. A null answer tells the
// plug-in that this host lacks the extension.
const void* CLAP_ABI hostExtension(const clap_host* h, const char* id) {
    if (id != nullptr && std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return static_cast<const clap_host_params*>(h->host_data);
    return nullptr;
}

// Events from the plug-in are dropped, but true reports them as taken, so it does not see a full
// queue.
bool CLAP_ABI acceptEvent(const clap_output_events*, const clap_event_header*) {
    return true;
}

// Collects a saved state. The stream's ctx points back at the sink, and each write takes the whole
// buffer, so the plug-in never has to retry a partial one.
struct ByteSink {
    std::vector<std::uint8_t> bytes;
    static std::int64_t CLAP_ABI write(const clap_ostream* s, const void* data,
                                       std::uint64_t size) {
        auto& sink = *static_cast<ByteSink*>(s->ctx);
        const auto* b = static_cast<const std::uint8_t*>(data);
        sink.bytes.insert(sink.bytes.end(), b, b + size);
        return static_cast<std::int64_t>(size);
    }
};

struct ByteSource {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
    static std::int64_t CLAP_ABI read(const clap_istream* s, void* data, std::uint64_t size) {
        auto& source = *static_cast<ByteSource*>(s->ctx);
        // A read gets at most what is left, and 0 marks the end of the stream: 12 bytes read 8 at
        // a time give 8, then 4, then 0.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size),
                                                    source.bytes.size() - source.position);
        // An empty span may have a null data pointer, which memcpy does not allow even for zero
        // bytes.
        if (n > 0)
            std::memcpy(data, source.bytes.data() + source.position, n);
        source.position += n;
        return static_cast<std::int64_t>(n);
    }
};

// Building a std::string from a null pointer is undefined, and the descriptor's optional texts may
// be null.
std::string describe(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

std::uint32_t CLAP_ABI ClapPlugin::EventQueue::size(const clap_input_events* l) {
    return static_cast<std::uint32_t>(static_cast<const EventQueue*>(l->ctx)->events.size());
}

const clap_event_header* CLAP_ABI ClapPlugin::EventQueue::get(const clap_input_events* l,
                                                              std::uint32_t index) {
    const auto& events = static_cast<const EventQueue*>(l->ctx)->events;
    // The pointer reaches into the vector, so it holds only until the queue next grows or is
    // cleared. The plug-in reads the full event through its header.
    return index < events.size() ? &events[index].header : nullptr;
}

ClapPlugin::ClapPlugin(const std::string& path) : HostedPlugin(path) {
    try {
        loadModule(path);
        createPlugin();
        readPorts();
        readParameters();
    } catch (...) {
        // The destructor does not run when a constructor throws, so whatever was already acquired
        // is released here. Each test matches one stage: if clap_entry is missing, for example,
        // only the library needs closing.
        if (plugin != nullptr)
            plugin->destroy(plugin);
        if (entryInitialised)
            entry->deinit();
        if (library != nullptr)
            dlclose(library);
        throw;
    }
}

// Needs no null checks, because a constructor that finished has set all three pointers. The
// plug-in must be deactivated before it is destroyed, and its code must stay loaded until the last
// call into it.
ClapPlugin::~ClapPlugin() {
    stopProcessing();
    plugin->destroy(plugin);
    entry->deinit();
    dlclose(library);
}

void ClapPlugin::loadModule(const std::string& path) {
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a render, and
    // RTLD_LOCAL keeps the module's symbols away from libraries loaded later.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        throw RenderError("cannot load CLAP plug-in " + path + ": " + describe(why));
    }
    entry = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry"));
    if (entry == nullptr)
        throw RenderError(path + " is not a CLAP plug-in: it exports no clap_entry");
    // The version is tested first, since the remaining fields only have their known meaning in a
    // compatible interface.
    if (!clapVersionIsCompatible(entry->clap_version) || entry->init == nullptr ||
        entry->deinit == nullptr || entry->get_factory == nullptr)
        throw RenderError("CLAP plug-in " + path +
                          " speaks an interface version this host does not");
    if (!entry->init(path.c_str()))
        throw RenderError("CLAP plug-in " + path + " refused to initialise");
    // Set only after init succeeded, because deinit must not follow a failed init.
    entryInitialised = true;
}

void ClapPlugin::createPlugin() {
    const auto* factory =
        static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr || factory->get_plugin_count(factory) == 0)
        throw RenderError("CLAP module " + location() + " holds no plug-in");
    // Index 0 is the only one asked for, so a module with several plug-ins yields its first.
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
    if (d == nullptr || d->id == nullptr)
        throw RenderError("CLAP module " + location() + " describes no plug-in");
    // The host is filled in before create_plugin because the plug-in receives its address there
    // and may use it for as long as it lives. Both host and hostParams must therefore stay at the
    // same address.
    host.clap_version = CLAP_VERSION;
    host.host_data = &hostParams;
    host.name = "mellix-render";
    host.vendor = kVendorString;
    host.url = "";
    host.version = kVersionString;
    host.get_extension = hostExtension;
    host.request_restart = ignoreRequest;
    host.request_process = ignoreRequest;
    host.request_callback = ignoreRequest;
    hostParams = {ignoreRescan, ignoreClear, ignoreRequest};
    plugin = factory->create_plugin(factory, &host, d->id);
    if (plugin == nullptr)
        throw RenderError("CLAP plug-in " + describe(d->id) + " in " + location() +
                          " could not be created");
    if (!plugin->init(plugin)) {
        // Cleared after destroying, so the constructor's catch block does not destroy the plug-in
        // a second time.
        plugin->destroy(plugin);
        plugin = nullptr;
        throw RenderError("CLAP plug-in " + describe(d->id) + " failed to initialise");
    }
    // Its presets are those of its VST 2.4 build: the same 12-byte state.
    twinId = std::strcmp(d->id, kClapId) == 0 ? kVst2UniqueId : 0;
    // CLAP allows extension queries only once init has succeeded. Either result may be null:
    // without params the parameter list stays empty, and without stateExt saving or loading a
    // state throws.
    params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    stateExt = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
}

// The main port each way (index 0); other ports are left unconnected.
void ClapPlugin::readPorts() {
    const auto* ports = static_cast<const clap_plugin_audio_ports*>(
        plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    // The 64-bit path counts as present only if the main input and the main output both declare
    // it.
    bool both64 = true;
    for (const bool input : {true, false}) {
        clap_audio_port_info info{};
        if (ports == nullptr || ports->count(plugin, input) == 0 ||
            !ports->get(plugin, 0, input, &info))
            throw RenderError("CLAP plug-in " + location() + " has no audio " +
                              (input ? "input" : "output"));
        (input ? inputChannels : outputChannels) = info.channel_count;
        both64 = both64 && (info.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS) != 0;
    }
    ports64 = both64;
}

void ClapPlugin::readParameters() {
    if (params == nullptr)
        return;
    // A parameter's index in infos is the index callers use, whereas calls to the plug-in need the
    // id stored in the entry. The two need not be equal.
    const std::uint32_t count = params->count(plugin);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info info{};
        if (!params->get_info(plugin, i, &info))
            throw RenderError("CLAP plug-in " + location() + " describes no parameter " +
                              std::to_string(i));
        infos.push_back(info);
    }
}

std::string ClapPlugin::name() const {
    return describe(plugin->desc->name);
}

std::string ClapPlugin::parameterName(int index) const {
    return infos[static_cast<std::size_t>(index)].name;
}

double ClapPlugin::plainValue(int index, float normalised) const {
    const clap_param_info& p = infos[static_cast<std::size_t>(index)];
    return p.min_value + static_cast<double>(normalised) * (p.max_value - p.min_value);
}

float ClapPlugin::parameter(int index) const {
    const clap_param_info& p = infos[static_cast<std::size_t>(index)];
    // Starts from the default, which stands if the plug-in supplies no value. A change still
    // waiting in the queue has not reached the plug-in and does not show here.
    double value = p.default_value;
    params->get_value(plugin, p.id, &value);
    const double range = p.max_value - p.min_value;
    // The inverse of plainValue. A parameter whose minimum equals its maximum reads as 0 instead
    // of dividing by zero.
    return static_cast<float>(range > 0.0 ? (value - p.min_value) / range : 0.0);
}

std::string ClapPlugin::parameterDisplay(int index) const {
    const clap_param_info& p = infos[static_cast<std::size_t>(index)];
    double value = p.default_value;
    params->get_value(plugin, p.id, &value);
    char text[CLAP_NAME_SIZE] = {};
    if (!params->value_to_text(plugin, p.id, value, text, sizeof text))
        return {};
    return text;
}

void ClapPlugin::queue(int frame, int index, float value) {
    clap_event_param_value e{};
    // The event's time is its frame within the block. CLAP wants events sorted by time, so callers
    // must queue them in ascending frame order.
    e.header = {sizeof e, static_cast<std::uint32_t>(frame), CLAP_CORE_EVENT_SPACE_ID,
                CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = infos[static_cast<std::size_t>(index)].id;
    // The cookie is the plug-in's own pointer for finding the parameter quickly, handed back as it
    // was received.
    e.cookie = infos[static_cast<std::size_t>(index)].cookie;
    // In CLAP -1 is a wildcard, so the change addresses the parameter as a whole and not a single
    // note, port, channel or key.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = plainValue(index, value);
    pending.events.push_back(e);
}

// While processing, a change waits for the next block's first frame; else
// flush applies it now.
void ClapPlugin::setParameter(int index, float value) {
    queue(0, index, value);
    if (active)
        return;
    const clap_output_events out{nullptr, acceptEvent};
    params->flush(plugin, &pending.list, &out);
    // Without this the first block would deliver the same change again.
    pending.events.clear();
}

// The scope is ignored: CLAP's state extension is asked for one whole state, so Program and Bank
// give the same bytes.
std::vector<std::uint8_t> ClapPlugin::state(StateScope) const {
    ByteSink sink;
    const clap_ostream stream{&sink, ByteSink::write};
    if (stateExt == nullptr || !stateExt->save(plugin, &stream))
        throw RenderError("CLAP plug-in " + location() + " cannot save its state");
    return sink.bytes;
}

void ClapPlugin::setState(std::span<const std::uint8_t> bytes, StateScope) {
    ByteSource source{bytes};
    const clap_istream stream{&source, ByteSource::read};
    if (stateExt == nullptr || !stateExt->load(plugin, &stream))
        throw RenderError("CLAP plug-in " + location() + " refuses the state (" +
                          std::to_string(bytes.size()) + " bytes)");
}

// Only the 64-bit path can be missing here; a request for 32-bit gets the empty answer.
std::string ClapPlugin::missingPath(bool doublePrecision) const {
    if (doublePrecision && !ports64)
        return "declares no 64-bit audio ports; render it without --double";
    return {};
}

void ClapPlugin::startProcessing(double sampleRate, int maxBlock, bool) {
    // CLAP activates only an inactive plug-in, so a restart with another rate or block size has to
    // end the previous run first.
    stopProcessing();
    // The smallest block is given as 1 frame, since a block may be shorter than maxBlock. The
    // precision flag is not needed, as the overload called for each block settles it.
    if (!plugin->activate(plugin, sampleRate, 1, static_cast<std::uint32_t>(maxBlock)))
        throw RenderError("CLAP plug-in " + location() + " refuses to run at " +
                          std::to_string(sampleRate) + " Hz");
    // Set before start_processing, so that if it refuses, stopProcessing still deactivates the
    // plug-in.
    active = true;
    if (!plugin->start_processing(plugin))
        throw RenderError("CLAP plug-in " + location() + " refuses to start processing");
}

// Does nothing when inactive, so startProcessing and the destructor can call it without knowing
// the state.
void ClapPlugin::stopProcessing() {
    if (!active)
        return;
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    // From here on setParameter flushes its changes at once again.
    active = false;
}

template <typename Sample> void ClapPlugin::run(Sample** inputs, Sample** outputs, int frames) {
    clap_audio_buffer in{};
    clap_audio_buffer out{};
    // The caller's pointer arrays must hold at least this many channels each way.
    in.channel_count = inputChannels;
    out.channel_count = outputChannels;
    // Only the pointer for the sample type in use is set. The other stays null from the
    // initialisation, which is how the plug-in tells the two formats apart.
    if constexpr (sizeof(Sample) == sizeof(float)) {
        in.data32 = inputs;
        out.data32 = outputs;
    } else {
        in.data64 = inputs;
        out.data64 = outputs;
    }
    const clap_output_events sink{nullptr, acceptEvent};
    clap_process block{};
    // -1 tells the plug-in that no steady clock is available.
    block.steady_time = -1;
    block.frames_count = static_cast<std::uint32_t>(frames);
    block.audio_inputs = &in;
    block.audio_outputs = &out;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    block.in_events = &pending.list;
    block.out_events = &sink;
    const clap_process_status status = plugin->process(plugin, &block);
    // Cleared before the status is examined, so changes from a failed block are not sent again.
    // clear also keeps the vector's capacity for the next block.
    pending.events.clear();
    // Other statuses, such as a wish to sleep, are ignored and the render carries on.
    if (status == CLAP_PROCESS_ERROR)
        throw RenderError("CLAP plug-in " + location() + " failed to process a block");
}

void ClapPlugin::processBlock(float** inputs, float** outputs, int frames) {
    run(inputs, outputs, frames);
}

void ClapPlugin::processBlock(double** inputs, double** outputs, int frames) {
    run(inputs, outputs, frames);
}

void ClapPlugin::processWithChanges(float** inputs, float** outputs, int frames,
                                    std::span<const BlockChange> changes) {
    // Changes that setParameter left waiting are already in the queue at frame 0, so appending
    // these in their given order keeps the whole queue sorted.
    for (const BlockChange& c : changes)
        queue(c.frame, c.index, c.value);
    run(inputs, outputs, frames);
}

void ClapPlugin::processWithChanges(double** inputs, double** outputs, int frames,
                                    std::span<const BlockChange> changes) {
    // Same order as in the float version: waiting changes at frame 0 first, then this block's.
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
    // The feature list ends with a null pointer, and the list itself may be null, which leaves the
    // text empty.
    for (const char* const* f = d.features; f != nullptr && *f != nullptr; ++f)
        features += (features.empty() ? "" : ", ") + std::string(*f);
    line("features", features);
    line("inputs", std::to_string(inputChannels));
    line("outputs", std::to_string(outputChannels));
    line("processing", ports64 ? "32-bit and 64-bit float" : "32-bit float");
    // A twinId of 0 means that no preset file belongs to this plug-in.
    line("preset id", twinId != 0 ? presetIdText(twinId) + ", its VST 2.4 build's" : "none");
    return id;
}

} // namespace mellix::render
