/*
 * Takes one plug-in from creation through init, activation and processing to destruction, calling
 * its C function tables directly. The extension pointers are fetched after a successful init, and
 * the parameter and state methods use them unchecked, so a caller needs a live plug-in that offers
 * the extension. Both process overloads go through runBlock, which wraps the vectors in a stereo
 * block and passes it to run. The module and the host must outlive the instance, since destroy
 * still runs the plug-in's code.
 */
#include "hosting/clap/clap_instance.h"

#include "hosting/clap/streams.h"

namespace mellix::hosting::clap {

ClapInstance::ClapInstance(const ClapModule& module, ClapHost& host, bool initialise,
                           const char* pluginId) {
    const clap_plugin_descriptor* d = module.descriptor(pluginId);
    if (d == nullptr)
        return;
    // An unknown id is passed on as asked, although descriptor() then fell back to the first
    // plug-in, so the factory sees the requested id and not the fallback's.
    plugin = module.factory->create_plugin(module.factory, host.record(),
                                           pluginId != nullptr ? pluginId : d->id);
    if (plugin != nullptr && initialise)
        this->initialise();
}

bool ClapInstance::initialise() {
    if (!plugin->init(plugin)) {
        // Clearing the pointer after destroy makes the bool test false and keeps the destructor
        // from destroying a second time.
        plugin->destroy(plugin);
        plugin = nullptr;
        return false;
    }
    params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    ports = static_cast<const clap_plugin_audio_ports*>(
        plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    return true;
}

ClapInstance::~ClapInstance() {
    if (plugin == nullptr)
        return;
    stop();
    plugin->destroy(plugin);
}

bool ClapInstance::activate(double rate, std::uint32_t maxFrames) {
    if (!plugin->activate(plugin, rate, 1, maxFrames))
        return false;
    active = true;
    return true;
}

bool ClapInstance::start(double rate, std::uint32_t maxFrames) {
    return activate(rate, maxFrames) && plugin->start_processing(plugin);
}

void ClapInstance::stop() {
    if (!active)
        return;
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    active = false;
}

namespace {

template <typename Sample>
clap_process_status runBlock(const ClapInstance& fx, const std::vector<Sample>& inL,
                             const std::vector<Sample>& inR, std::vector<Sample>& outL,
                             std::vector<Sample>& outR, const EventList* events) {
    // The outputs take the inputs' lengths, but the frame count comes from inL alone, so inR must
    // be at least as long: 512 samples in inL make a block of 512 frames.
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
    double v = -12345.0;
    // The call's result is ignored: if the plug-in writes nothing, v keeps its start value and
    // that is returned.
    params->get_value(plugin, id, &v);
    return v;
}

std::vector<double> ClapInstance::values() const {
    std::vector<double> all;
    // Ids are taken to run from 0 to count - 1: with three parameters it asks for 0, 1 and 2,
    // whatever ids the plug-in declares.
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
    // The empty optional keeps a refusal apart from a text that parses to 0.0.
    if (!params->text_to_value(plugin, id, text, &v))
        return std::nullopt;
    return v;
}

std::vector<unsigned char> ClapInstance::save(std::uint64_t perCall) const {
    OutStream out(perCall);
    // A failed save drops whatever was already written, and a successful one that wrote nothing
    // looks the same to the caller: an empty vector.
    if (!state->save(plugin, out.stream()))
        return {};
    return out.bytes;
}

bool ClapInstance::load(std::vector<unsigned char> bytes, std::uint64_t perCall) const {
    InStream in(std::move(bytes), perCall);
    return state->load(plugin, in.stream());
}

} // namespace mellix::hosting::clap
