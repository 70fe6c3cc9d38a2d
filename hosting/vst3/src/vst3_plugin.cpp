/*
 * Hosts one VST3 instance: finds the bundle's binary, loads it, creates the component with its
 * processor and controller, and passes blocks of audio through. `ids` and `values` run in parallel
 * and hold the host's view of the writable parameters. A new value goes three ways: into `values`,
 * to the controller, and into `pending`, which the next run() or flush() hands to the processor
 * and clears. startProcessing() queues all of `values` again, and setState() rereads them from the
 * controller.
 */
#include "hosting/vst3/vst3_plugin.h"

#include "abi/bytes/byte_order.h"
#include "hosting/common/host_error.h"
#include "hosting/vst3/memory_stream.h"

#include <cstring>
#include <filesystem>
#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

namespace mellix::hosting::vst3 {

namespace v3 = abi::vst3;

namespace {

// Gives one character per 16-bit unit, ending at a zero or after `units`: 0xE9 becomes '?', and a
// surrogate pair becomes two.
std::string asciiOf(const v3::char16* text, std::size_t units) {
    std::string out;
    for (std::size_t i = 0; i < units && text[i] != 0; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// As the id's bytes lie on Linux, where its four words are big-endian.
std::string cidText(const char* cid) {
    const auto* b = reinterpret_cast<const unsigned char*>(cid);
    // Word w starts at byte 4 * w: bytes 12 34 56 78 at the front give word(0) = 0x12345678.
    const auto word = [&](int w) { return abi::loadBigEndian<std::uint32_t>(b + 4 * w); };
    return v3::uidText(word(0), word(1), word(2), word(3)).data();
}

// The folder for this program's own architecture inside Contents/: the one
// binary it can load (a 32-bit ARM program on a 64-bit ARM kernel, whose
// uname says aarch64 or armv8l, loads armv7l-linux).
std::string archFolder() {
#if defined(_WIN32)
    return sizeof(void*) == 8 ? "x86_64-win" : "x86-win";
#elif defined(__x86_64__)
    return "x86_64-linux";
#elif defined(__i386__)
    return "i386-linux";
#elif defined(__aarch64__)
    return "aarch64-linux";
#elif defined(__arm__)
    return "armv7l-linux";
#else
    // Architectures not named above use the machine name the kernel reports at run time.
    utsname machine{};
    uname(&machine);
    return std::string(machine.machine) + "-linux";
#endif
}

#if defined(_WIN32)
constexpr const char* kBinarySuffix = ".vst3";
#else
constexpr const char* kBinarySuffix = ".so";
#endif

// The binary for this machine inside the bundle, named after the bundle.
std::string binaryOf(const std::string& bundle) {
    namespace fs = std::filesystem;
    // A trailing slash leaves filename() empty, so the parent is taken: /a/Foo.vst3 and
    // /a/Foo.vst3/ both give the stem Foo and, on 64-bit x86 Linux,
    // /a/Foo.vst3/Contents/x86_64-linux/Foo.so.
    const fs::path dir = fs::path(bundle).lexically_normal();
    const std::string stem = (dir.filename().empty() ? dir.parent_path() : dir).stem().string();
    return (fs::path(bundle) / "Contents" / archFolder() / (stem + kBinarySuffix)).string();
}

// Beyond stereo the mask has the lowest `channels` speaker bits set: 6 channels give (1 << 6) - 1
// = 63. The shift needs a count below 64.
v3::SpeakerArrangement arrangementOf(int channels) {
    return channels == 1 ? v3::kMono : channels == 2 ? v3::kStereo : (1ull << channels) - 1;
}

} // namespace

Vst3Plugin::Vst3Plugin(const std::string& bundle, const std::string& classId)
    : HostedPlugin(bundle), binary(binaryOf(bundle)) {
    std::error_code error;
    // With an error_code the check does not throw for a path it cannot examine; that ends in the
    // same HostError as a missing file.
    if (!std::filesystem::is_regular_file(binary, error))
        throw HostError("VST3 bundle " + bundle + " holds no binary for this machine (" + binary +
                        ")");
    module = std::make_unique<Vst3Module>(binary);
    if (!module->loaded())
        throw HostError(module->error());
    // The destructor does not run for a constructor that throws, so the catch below gives back
    // what was acquired so far; release() skips pointers still null.
    try {
        v3::IPluginFactory* factory = module->factory();
        // The class asked for, else the first audio module class.
        v3::PClassInfo one{};
        v3::int32 index = -1;
        for (v3::int32 i = 0; i < factory->countClasses(); ++i) {
            v3::PClassInfo candidate{};
            if (factory->getClassInfo(i, &candidate) != v3::kResultOk ||
                std::strncmp(candidate.category, "Audio Module Class", sizeof candidate.category) !=
                    0)
                continue;
            const bool asked = cidText(candidate.cid) == classId;
            // The first audio class is kept until the asked one turns up: with audio classes at 1
            // and 3 and the id of 3 asked for, index goes 1, then 3. If none matches, 1 stays and
            // no error is raised.
            if (index < 0 || asked) {
                index = i;
                one = candidate;
            }
            if (asked)
                break;
        }
        if (index < 0)
            throw HostError("VST3 bundle " + bundle + " holds no audio module class");
        // Taken from the plain class info first, so id and name are there even when the factory
        // lacks IPluginFactory2; vendor, version and the rest then stay empty.
        std::memcpy(info.cid, one.cid, sizeof info.cid);
        std::memcpy(info.name, one.name, sizeof info.name);
        void* obj = nullptr;
        if (factory->queryInterface(v3::kIPluginFactory2Iid.data(), &obj) == v3::kResultOk) {
            static_cast<v3::IPluginFactory2*>(obj)->getClassInfo2(index, &info);
            static_cast<v3::IPluginFactory2*>(obj)->release();
        }
        // className is read as a C string, so the field is closed in case the name fills it.
        info.name[sizeof info.name - 1] = '\0';
        className = info.name;
        classIdText = cidText(one.cid);

        if (factory->createInstance(one.cid, v3::kIComponentIid.data(), &obj) != v3::kResultOk)
            throw HostError("VST3 class " + className + " could not be created");
        component = static_cast<v3::IComponent*>(obj);
        if (component->initialize(nullptr) != v3::kResultOk)
            throw HostError("VST3 class " + className + " refused to initialise");
        if (component->queryInterface(v3::kIAudioProcessorIid.data(), &obj) != v3::kResultOk)
            throw HostError("VST3 class " + className + " has no audio processor");
        processor = static_cast<v3::IAudioProcessor*>(obj);
        if (component->queryInterface(v3::kIEditControllerIid.data(), &obj) == v3::kResultOk) {
            controller = static_cast<v3::IEditController*>(obj);
        } else {
            // A separate controller class, created and initialised by the host.
            v3::TUID controllerId{};
            if (component->getControllerClassId(controllerId) != v3::kResultOk ||
                factory->createInstance(controllerId, v3::kIEditControllerIid.data(), &obj) !=
                    v3::kResultOk)
                throw HostError("VST3 class " + className + " has no edit controller");
            controller = static_cast<v3::IEditController*>(obj);
            // Set only for a controller object of its own, which release() then terminates
            // separately; a component that is its own controller is terminated once, as the
            // component.
            separateController = true;
            controller->initialize(nullptr);
        }
        v3::BusInfo bus{};
        // Only bus 0 of each direction is used. Having no input is accepted and leaves `inputs` at
        // 0; having no output is an error.
        if (component->getBusCount(v3::kAudio, v3::kInput) > 0 &&
            component->getBusInfo(v3::kAudio, v3::kInput, 0, &bus) == v3::kResultOk)
            inputs = bus.channelCount;
        if (component->getBusCount(v3::kAudio, v3::kOutput) > 0 &&
            component->getBusInfo(v3::kAudio, v3::kOutput, 0, &bus) == v3::kResultOk)
            outputs = bus.channelCount;
        if (outputs <= 0)
            throw HostError("VST3 class " + className + " has no audio output");
        // The controller starts from the component's state, as hosts do.
        MemoryStream saved;
        if (component->getState(&saved) == v3::kResultOk) {
            // `saved` stands at its end after the write, so the controller gets a copy that starts
            // at 0.
            MemoryStream copy(saved.data());
            controller->setComponentState(&copy);
        }
        // Read-only parameters are left out, so a host index may differ from the controller's: if
        // the second of four is read-only, index 1 means the controller's index 2. Values are read
        // only after the controller was given the component's state.
        for (v3::int32 i = 0; i < controller->getParameterCount(); ++i) {
            v3::ParameterInfo p{};
            if (controller->getParameterInfo(i, &p) != v3::kResultOk ||
                (p.flags & v3::ParameterInfo::kIsReadOnly) != 0)
                continue;
            ids.push_back(p.id);
            values.push_back(controller->getParamNormalized(p.id));
        }
    } catch (...) {
        release();
        throw;
    }
}

Vst3Plugin::~Vst3Plugin() {
    stopProcessing();
    release();
}

// Serves the destructor and the failed constructor. The module goes last, since the code behind
// the interface pointers is in its library.
void Vst3Plugin::release() {
    if (controller != nullptr) {
        if (separateController)
            controller->terminate();
        controller->release();
    }
    if (processor != nullptr)
        processor->release();
    if (component != nullptr) {
        component->terminate();
        component->release();
    }
    controller = nullptr;
    processor = nullptr;
    component = nullptr;
    module.reset();
}

// The controller's description of the parameter at `index`, found by id
// (the controller's own order may differ); empty when it has none.
ParameterInfo Vst3Plugin::infoOf(int index) const {
    v3::ParameterInfo p{};
    for (v3::int32 i = 0; i < controller->getParameterCount(); ++i)
        if (controller->getParameterInfo(i, &p) == v3::kResultOk &&
            p.id == ids[static_cast<std::size_t>(index)])
            return p;
    // Not `p`, which still holds whichever parameter the loop read last.
    return {};
}

std::string Vst3Plugin::parameterName(int index) const {
    // The temporary ParameterInfo lives until asciiOf has copied the text; 128 bounds a title
    // without a terminator.
    return asciiOf(infoOf(index).title, 128);
}

std::string Vst3Plugin::parameterLabel(int index) const {
    return asciiOf(infoOf(index).units, 128);
}

std::string Vst3Plugin::parameterDisplay(int index) const {
    v3::String128 text{};
    const auto i = static_cast<std::size_t>(index);
    // Formats the host's own value, so the text agrees with parameter() whatever the controller
    // currently holds.
    if (controller->getParamStringByValue(ids[i], values[i], text) != v3::kResultOk)
        return {};
    return asciiOf(text, 128);
}

float Vst3Plugin::parameter(int index) const {
    return static_cast<float>(values[static_cast<std::size_t>(index)]);
}

// Between blocks `pending` holds points at frame 0 only, so repeated calls replace each other:
// 0.25 then 0.5 sends just 0.5. The index must be in range.
void Vst3Plugin::setParameter(int index, float value) {
    const auto i = static_cast<std::size_t>(index);
    values[i] = static_cast<double>(value);
    controller->setParamNormalized(ids[i], values[i]);
    pending.set(ids[i], 0, values[i]);
}

// Values set since the last block reach the processor first, through a
// block of no frames (the interface's parameter flush).
void Vst3Plugin::flush() const {
    if (pending.empty())
        return;
    v3::ProcessData data{};
    data.processMode = v3::kOffline;
    data.symbolicSampleSize = doublePath ? v3::kSample64 : v3::kSample32;
    data.inputParameterChanges = &pending;
    processor->process(&data);
    pending.clear();
}

std::vector<std::uint8_t> Vst3Plugin::state() const {
    // Without this, a value set since the last block would be missing from the saved state.
    flush();
    MemoryStream stream;
    if (component->getState(&stream) != v3::kResultOk)
        return {};
    return stream.data();
}

void Vst3Plugin::setState(std::span<const std::uint8_t> bytes) {
    MemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // A refusal throws before the controller, `pending` or `values` is touched.
    if (component->setState(&stream) != v3::kResultOk)
        throw HostError("VST3 plug-in " + location() + " refused the state (" +
                        std::to_string(bytes.size()) + " bytes)");
    // The component may have moved the first stream's position, so the controller reads one of its
    // own.
    MemoryStream mirror(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    controller->setComponentState(&mirror);
    // The restored values are the processor's now; no point must override them.
    pending.clear();
    // Without the reread, the next startProcessing() would queue the old values over the restored
    // state.
    for (std::size_t i = 0; i < ids.size(); ++i)
        values[i] = controller->getParamNormalized(ids[i]);
}

// An empty result means the sample size is supported; identity() relies on that.
std::string Vst3Plugin::missingPath(bool doublePrecision) const {
    const v3::int32 size = doublePrecision ? v3::kSample64 : v3::kSample32;
    if (processor->canProcessSampleSize(size) != v3::kResultTrue)
        return doublePrecision ? "does not process 64-bit samples"
                               : "does not process 32-bit samples";
    return {};
}

void Vst3Plugin::startProcessing(double sampleRate, int maxBlock, bool doublePrecision) {
    // Bus arrangements and setup belong to the inactive state, so a running processor is stopped
    // first.
    stopProcessing();
    v3::SpeakerArrangement in = arrangementOf(inputs);
    v3::SpeakerArrangement out = arrangementOf(outputs);
    processor->setBusArrangements(inputs > 0 ? &in : nullptr, inputs > 0 ? 1 : 0, &out, 1);
    if (inputs > 0)
        component->activateBus(v3::kAudio, v3::kInput, 0, 1);
    component->activateBus(v3::kAudio, v3::kOutput, 0, 1);
    v3::ProcessSetup setup{v3::kOffline, doublePrecision ? v3::kSample64 : v3::kSample32, maxBlock,
                           sampleRate};
    // `on` is still false here, so after a throw stopProcessing() does nothing.
    if (processor->setupProcessing(&setup) != v3::kResultOk)
        throw HostError("VST3 plug-in " + location() + " refused the processing setup");
    component->setActive(1);
    processor->setProcessing(1);
    // Every value the host holds reaches the processor with the first block.
    for (std::size_t i = 0; i < ids.size(); ++i)
        pending.set(ids[i], 0, values[i]);
    doublePath = doublePrecision;
    on = true;
}

void Vst3Plugin::stopProcessing() {
    // The destructor and startProcessing() call this whether or not processing runs. The steps
    // below reverse the order of the start.
    if (!on)
        return;
    processor->setProcessing(0);
    component->setActive(0);
    on = false;
}

// Sample has to match the size chosen in startProcessing(). The bus structs last only for this
// call.
template <typename Sample> void Vst3Plugin::run(Sample** in, Sample** out, int frames) {
    v3::AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = inputs;
    outBus.numChannels = outputs;
    if constexpr (sizeof(Sample) == sizeof(float)) {
        inBus.channelBuffers32 = in;
        outBus.channelBuffers32 = out;
    } else {
        inBus.channelBuffers64 = in;
        outBus.channelBuffers64 = out;
    }
    v3::ProcessData data{};
    data.processMode = v3::kOffline;
    data.symbolicSampleSize = sizeof(Sample) == sizeof(float) ? v3::kSample32 : v3::kSample64;
    data.numSamples = frames;
    data.numInputs = inputs > 0 ? 1 : 0;
    data.numOutputs = 1;
    data.inputs = inputs > 0 ? &inBus : nullptr;
    data.outputs = &outBus;
    // When not empty, `pending` carries setParameter() values at frame 0 and timed ones at their
    // own frames.
    data.inputParameterChanges = pending.empty() ? nullptr : &pending;
    processor->process(&data);
    pending.clear();
}

template <typename Sample>
void Vst3Plugin::runWithChanges(Sample** in, Sample** out, int frames,
                                std::span<const BlockChange> changes) {
    // Points are appended, not sorted, so changes to one parameter must come in frame order. With
    // 0.25 already queued at frame 0, a change to 0.5 at frame 64 makes a second point, but one at
    // frame 0 replaces the 0.25.
    for (const BlockChange& c : changes) {
        const auto i = static_cast<std::size_t>(c.index);
        // A negative index becomes huge in the cast and is skipped here too.
        if (i >= ids.size())
            continue;
        values[i] = static_cast<double>(c.value);
        controller->setParamNormalized(ids[i], values[i]);
        pending.set(ids[i], c.frame, values[i]);
    }
    run(in, out, frames);
}

void Vst3Plugin::processWithChanges(float** in, float** out, int frames,
                                    std::span<const BlockChange> changes) {
    runWithChanges(in, out, frames, changes);
}

void Vst3Plugin::processWithChanges(double** in, double** out, int frames,
                                    std::span<const BlockChange> changes) {
    runWithChanges(in, out, frames, changes);
}

void Vst3Plugin::processBlock(float** in, float** out, int frames) {
    run(in, out, frames);
}

void Vst3Plugin::processBlock(double** in, double** out, int frames) {
    run(in, out, frames);
}

PluginIdentity Vst3Plugin::identity() const {
    PluginIdentity id;
    auto line = [&](const std::string& key, const std::string& value) {
        id.lines.push_back({key, value});
    };
    // A factory text field may fill its whole width without a terminator, so the length is bounded
    // by the field's size.
    auto text = [](const char* field, std::size_t size) {
        return std::string(field, strnlen(field, size));
    };
    line("VST3 bundle", location());
    line("binary", binary);
    line("class id", classIdText);
    line("name", className);
    line("vendor", text(info.vendor, sizeof info.vendor));
    line("version", text(info.version, sizeof info.version));
    line("category", text(info.subCategories, sizeof info.subCategories));
    line("interface", text(info.sdkVersion, sizeof info.sdkVersion));
    line("controller", separateController ? "a separate object" : "the component itself");
    line("inputs", std::to_string(inputs));
    line("outputs", std::to_string(outputs));
    const bool both = missingPath(true).empty();
    line("processing", both ? "32-bit and 64-bit float" : "32-bit float");
    return id;
}

} // namespace mellix::hosting::vst3
