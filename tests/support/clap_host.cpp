/*
 * Plays the host's side of the CLAP interface for the tests. A ClapModule initialises an entry and
 * takes its factory; a ClapInstance creates a plug-in from that factory with a ClapTestHost's
 * record, then drives it with events, audio blocks and byte streams. The host, event and stream
 * records carry a pointer back to the data they serve, and the plain callback functions find their
 * state through it. Module and host must outlive the instance, and start() comes before process().
 */
#include "clap_host.h"

#include <algorithm>
#include <cstring>

namespace mellix::test {

const char* clapPluginPath() {
    return MELLIX_CLAP_PLUGIN_PATH;
}

// A failure at any step leaves its text in problem and returns without throwing, so callers check
// loaded() and error(). When the library or its symbol is missing, entry stays null and init is
// never called.
ClapModule::ClapModule(const std::string& path) {
    library.emplace(path);
    if (!library->loaded()) {
        problem = library->error();
        return;
    }
    entry = static_cast<const clap_plugin_entry*>(library->symbol("clap_entry"));
    if (entry == nullptr) {
        problem = "no clap_entry in " + path;
        return;
    }
    open(path);
}

// The library member stays empty here, and the string passed on is only a label for init and for
// messages, not a file to load.
ClapModule::ClapModule(const clap_plugin_entry& linked) : entry(&linked) {
    open("linked-in Mellix.clap");
}

void ClapModule::open(const std::string& path) {
    initialised = entry->init(path.c_str());
    if (!initialised) {
        problem = "clap_entry.init refused " + path;
        return;
    }
    // A missing factory is reported through error() alone: initialised stays true, so loaded()
    // still answers true and the destructor still calls deinit.
    factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        problem = "no plug-in factory";
}

// The library member is destroyed after this body has run, so the module's code is still loaded
// while deinit executes. A refused init is not paired with a deinit.
ClapModule::~ClapModule() {
    if (initialised)
        entry->deinit();
}

ClapTestHost& ClapTestHost::of(const clap_host* h) {
    return *static_cast<ClapTestHost*>(h->host_data);
}

// The host's functions, plain functions with the interface's calling
// convention (a lambda's would not be on 32-bit Windows).
struct ClapTestHost::Calls {
    static const void* CLAP_ABI extension(const clap_host* h, const char* id) {
        ClapTestHost& self = of(h);
        ++self.log.extensionQueries;
        // The flag is read at each query, so a test that changes offerParams affects later queries
        // only. A null or different id is counted too, but gets null.
        if (self.offerParams && id != nullptr && std::strcmp(id, CLAP_EXT_PARAMS) == 0)
            return &self.params;
        return nullptr;
    }
    static void CLAP_ABI request(const clap_host* h) { ++of(h).log.otherCalls; }
    static void CLAP_ABI rescan(const clap_host* h, std::uint32_t flags) {
        ++of(h).log.rescans;
        // Flags gather over all calls: rescans with flags 1 and then 4 leave rescanFlags at 5 and
        // rescans at 2.
        of(h).log.rescanFlags |= flags;
    }
    static void CLAP_ABI clear(const clap_host* h, clap_id, std::uint32_t) {
        ++of(h).log.otherCalls;
    }
};

ClapTestHost::ClapTestHost(bool offerParams) : offerParams(offerParams) {
    host.clap_version = CLAP_VERSION;
    // The callbacks get back to this object through host_data, so the record is tied to this
    // address; the deleted copy operations keep it so.
    host.host_data = this;
    host.name = "Mellix test host";
    host.vendor = "tallowpine";
    host.url = "";
    host.version = "1.0";
    host.get_extension = Calls::extension;
    host.request_restart = Calls::request;
    host.request_process = Calls::request;
    host.request_callback = Calls::request;
    params.rescan = Calls::rescan;
    params.clear = Calls::clear;
    params.request_flush = Calls::request;
}

namespace {

std::uint32_t CLAP_ABI listSize(const clap_input_events* list) {
    return static_cast<std::uint32_t>(
        static_cast<const std::vector<clap_event_param_value>*>(list->ctx)->size());
}

// The header is the event's first member, so the plug-in can cast the pointer to the full event.
// It points into the vector and holds only until the next event is added. An index past the end
// gives null.
const clap_event_header* CLAP_ABI listGet(const clap_input_events* list, std::uint32_t index) {
    const auto& events = *static_cast<const std::vector<clap_event_param_value>*>(list->ctx);
    return index < events.size() ? &events[index].header : nullptr;
}

bool CLAP_ABI pushEvent(const clap_output_events* list, const clap_event_header*) {
    ++static_cast<OutputEvents*>(list->ctx)->pushed;
    return true;
}

// Takes at most perCall bytes, so a plug-in has to loop: 10 bytes at perCall 4 arrive as 4, 4 and
// 2. With failWith at 0 or below nothing is stored, though the call is still counted.
std::int64_t CLAP_ABI writeBytes(const clap_ostream* stream, const void* data, std::uint64_t size) {
    auto& self = *static_cast<OutStream*>(stream->ctx);
    ++self.calls;
    if (self.failWith <= 0)
        return self.failWith;
    const auto n = static_cast<std::size_t>(std::min(size, self.perCall));
    const auto* bytes = static_cast<const unsigned char*>(data);
    self.bytes.insert(self.bytes.end(), bytes, bytes + n);
    return static_cast<std::int64_t>(n);
}

std::int64_t CLAP_ABI readBytes(const clap_istream* stream, void* buffer, std::uint64_t size) {
    auto& self = *static_cast<InStream*>(stream->ctx);
    ++self.calls;
    // Only the starting position is tested. With perCall 4 and errorAt 6, reads at 0 and 4 succeed
    // and deliver bytes 6 and 7 as well; the read at 8 fails.
    if (self.errorAt >= 0 && self.position >= static_cast<std::size_t>(self.errorAt))
        return -1;
    // The smallest of the request, the per-call limit and what is left; at the end of the data
    // this is 0, which tells the reader that the stream has ended.
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>({size, self.perCall, self.bytes.size() - self.position}));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(buffer, self.bytes.data() + self.position, n);
    self.position += n;
    return static_cast<std::int64_t>(n);
}

} // namespace

EventList::EventList() : list{&events, listSize, listGet} {}

// The copy's list must point at its own vector; a copied ctx would still lead to the other
// object's events.
EventList::EventList(const EventList& other)
    : events(other.events), list{&events, listSize, listGet} {}

EventList& EventList::value(std::uint32_t time, clap_id id, double v, void* cookie) {
    clap_event_param_value event{};
    // The size is that of the whole event, not of its header. Events are not sorted by time, so
    // callers add them in the order the plug-in should see.
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.cookie = cookie;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = v;
    events.push_back(event);
    return *this;
}

EventList& EventList::raw(const clap_event_param_value& event) {
    events.push_back(event);
    return *this;
}

OutputEvents::OutputEvents() : list{this, pushEvent} {}

OutStream::OutStream(std::uint64_t perCall) : perCall(perCall), record{this, writeBytes} {}

InStream::InStream(std::vector<unsigned char> data, std::uint64_t perCall)
    : bytes(std::move(data)), perCall(perCall), record{this, readBytes} {}

// Only pointers are kept, so the sample arrays must outlive the block. The const_cast is needed
// because CLAP's buffer type has no const channel pointers, even for inputs.
template <typename Sample>
StereoBlock<Sample>::StereoBlock(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                                 Sample* outRight, std::uint32_t frames,
                                 const clap_input_events* events)
    : inChannels{const_cast<Sample*>(inLeft), const_cast<Sample*>(inRight)}, outChannels{outLeft,
                                                                                         outRight} {
    input.channel_count = 2;
    output.channel_count = 2;
    // Only the pointer for the chosen sample type is set; the other stays null from the member's
    // initialiser, which is how the plug-in can tell the format.
    if constexpr (sizeof(Sample) == sizeof(float)) {
        input.data32 = inChannels;
        output.data32 = outChannels;
    } else {
        input.data64 = inChannels;
        output.data64 = outChannels;
    }
    // In CLAP, -1 means that the host has no steady time to offer.
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events;
}

// The constructor is defined in this source file, so other sources can link only against the
// sample types instantiated here.
template class StereoBlock<float>;
template class StereoBlock<double>;

ClapInstance::ClapInstance(const ClapModule& module, ClapTestHost& host, bool initialise) {
    if (module.factory == nullptr)
        return;
    plugin = module.factory->create_plugin(module.factory, host.record(), "com.tallowpine.mellix");
    if (plugin == nullptr)
        return;
    // With initialise false the plug-in is left uninitialised for tests of that state. A refused
    // init destroys it at once and clears the pointer, so the destructor does nothing.
    if (initialise && !plugin->init(plugin)) {
        plugin->destroy(plugin);
        plugin = nullptr;
        return;
    }
    params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    ports = static_cast<const clap_plugin_audio_ports*>(
        plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
}

ClapInstance::~ClapInstance() {
    if (plugin == nullptr)
        return;
    // CLAP requires a plug-in to be deactivated before it is destroyed.
    stop();
    plugin->destroy(plugin);
}

bool ClapInstance::start(double rate, std::uint32_t maxFrames) {
    if (!plugin->activate(plugin, rate, 1, maxFrames))
        return false;
    // Set before start_processing answers, so an instance that activates but then refuses to start
    // is still deactivated by stop().
    active = true;
    return plugin->start_processing(plugin);
}

void ClapInstance::stop() {
    if (!active)
        return;
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    active = false;
}

namespace {

// The frame count comes from inL alone, so inR must be at least as long. The outputs are resized
// first because the block takes their data pointers.
template <typename Sample>
clap_process_status runBlock(const ClapInstance& fx, const std::vector<Sample>& inL,
                             const std::vector<Sample>& inR, std::vector<Sample>& outL,
                             std::vector<Sample>& outR, const EventList* events) {
    outL.resize(inL.size());
    outR.resize(inR.size());
    StereoBlock<Sample> block(inL.data(), inR.data(), outL.data(), outR.data(),
                              static_cast<std::uint32_t>(inL.size()),
                              events != nullptr ? events->input() : nullptr);
    return fx.run(block.process);
}

} // namespace

clap_process_status ClapInstance::process(const std::vector<float>& inL,
                                          const std::vector<float>& inR, std::vector<float>& outL,
                                          std::vector<float>& outR, const EventList* events) const {
    return runBlock(*this, inL, inR, outL, outR, events);
}

clap_process_status ClapInstance::process(const std::vector<double>& inL,
                                          const std::vector<double>& inR, std::vector<double>& outL,
                                          std::vector<double>& outR,
                                          const EventList* events) const {
    return runBlock(*this, inL, inR, outL, outR, events);
}

clap_process_status ClapInstance::run(const clap_process& block) const {
    return plugin->process(plugin, &block);
}

double ClapInstance::value(clap_id id) const {
    // A preset that shows through when the plug-in writes nothing, since get_value's answer is not
    // checked.
    double v = -12345.0;
    params->get_value(plugin, id, &v);
    return v;
}

std::vector<double> ClapInstance::values() const {
    std::vector<double> all;
    // Relies on parameter ids running from 0 to count - 1 without gaps.
    for (clap_id id = 0; id < params->count(plugin); ++id)
        all.push_back(value(id));
    return all;
}

void ClapInstance::flush(const EventList& events) const {
    OutputEvents out;
    params->flush(plugin, events.input(), &out.list);
}

std::string ClapInstance::text(clap_id id, double v, std::uint32_t capacity) const {
    std::vector<char> buffer(capacity + 1, '\x7f');
    if (!params->value_to_text(plugin, id, v, buffer.data(), capacity))
        return "<refused>";
    return std::string(buffer.data());
}

std::optional<double> ClapInstance::parse(clap_id id, const char* text) const {
    double v = 0.0;
    if (!params->text_to_value(plugin, id, text, &v))
        return std::nullopt;
    return v;
}

std::vector<unsigned char> ClapInstance::save(std::uint64_t perCall) const {
    OutStream out(perCall);
    // A refused save returns no bytes, even if some had already reached the stream.
    if (!state->save(plugin, out.stream()))
        return {};
    return out.bytes;
}

bool ClapInstance::load(std::vector<unsigned char> bytes, std::uint64_t perCall) const {
    InStream in(std::move(bytes), perCall);
    return state->load(plugin, in.stream());
}

} // namespace mellix::test
