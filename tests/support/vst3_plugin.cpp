/*
 * Takes a plug-in binary through a host's life cycle. The module object loads and enters the
 * library, then keeps its factory and first class id; the instance object creates a component from
 * these and asks it for its processor and controller. A failed step leaves pointers null, so
 * callers test loaded() or the bool conversion before start() and process(). A module has to
 * outlive its instances, because their code is in the library it unloads.
 */
#include "vst3_plugin.h"

#include <cstring>
#include <type_traits>

namespace mellix::test::vst3 {

const char* vst3PluginPath() {
    return MELLIX_VST3_PLUGIN_PATH;
}

Vst3Module::Vst3Module(const std::string& path) : lib(path) {
    if (!lib.loaded()) {
        problem = lib.error();
        return;
    }
#if defined(_WIN32)
    // InitDll is optional: a missing symbol passes, and loading stops when the function exists and
    // returns false. The other platforms below require ModuleEntry.
    if (auto init = reinterpret_cast<InitDllProc>(lib.symbol("InitDll")); init && !init()) {
        problem = "InitDll failed";
        return;
    }
#else
    auto entry = reinterpret_cast<ModuleEntryProc>(lib.symbol("ModuleEntry"));
    if (entry == nullptr || !entry(nullptr)) {
        problem = "no ModuleEntry, or it failed";
        return;
    }
#endif
    auto getFactory = reinterpret_cast<GetFactoryProc>(lib.symbol("GetPluginFactory"));
    if (getFactory == nullptr) {
        problem = "no GetPluginFactory";
        return;
    }
    factory_ = getFactory();
    PClassInfo info{};
    if (factory_ == nullptr || factory_->getClassInfo(0, &info) != kResultOk) {
        problem = "no class";
        factory_ = nullptr;
        return;
    }
    // The id is copied because info is a local that ends with the constructor.
    std::memcpy(cid, info.cid, sizeof cid);
}

// The factory is released while the module is still entered. The library itself is unloaded last,
// when the lib member is destroyed after this body.
Vst3Module::~Vst3Module() {
    if (factory_ != nullptr)
        factory_->release();
#if defined(_WIN32)
    if (auto exit = reinterpret_cast<ExitDllProc>(lib.symbol("ExitDll")))
        exit();
#else
    if (auto exit = reinterpret_cast<ModuleExitProc>(lib.symbol("ModuleExit")))
        exit();
#endif
}

Vst3Plugin::Vst3Plugin(const Vst3Module& module) {
    if (!module.loaded())
        return;
    void* obj = nullptr;
    if (module.factory()->createInstance(module.classId(), kIComponentIid.data(), &obj) !=
        kResultOk)
        return;
    component = static_cast<IComponent*>(obj);
    // initialize comes before the two queries, as VST3 expects of a host. A query that fails
    // leaves its pointer null, which the bool conversion reports.
    component->initialize(nullptr);
    if (component->queryInterface(kIAudioProcessorIid.data(), &obj) == kResultOk)
        processor = static_cast<IAudioProcessor*>(obj);
    if (component->queryInterface(kIEditControllerIid.data(), &obj) == kResultOk)
        controller = static_cast<IEditController*>(obj);
}

// Undoes start() and the constructor in reverse: processing off, then inactive, then the extra
// interfaces released, and the component terminated before its last release. Each pointer is
// checked, since creation may have stopped halfway.
Vst3Plugin::~Vst3Plugin() {
    if (processor != nullptr) {
        processor->setProcessing(0);
        processor->release();
    }
    if (component != nullptr)
        component->setActive(0);
    if (controller != nullptr)
        controller->release();
    if (component != nullptr) {
        component->terminate();
        component->release();
    }
}

void Vst3Plugin::start(double sampleRate, int32 sampleSize, int32 maxBlock) {
    // The setup has to be given while the component is inactive, and processing is switched on
    // after activation.
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
    processor->setupProcessing(&setup);
    component->setActive(1);
    processor->setProcessing(1);
}

template <typename Sample>
tresult Vst3Plugin::process(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                            Sample* outRight, int32 frames, IParameterChanges* changes) {
    // The VST3 buffer struct takes non-const channel pointers for inputs as well, so the const is
    // cast away here.
    Sample* inputs[2] = {const_cast<Sample*>(inLeft), const_cast<Sample*>(inRight)};
    Sample* outputs[2] = {outLeft, outRight};
    AudioBusBuffers in{};
    AudioBusBuffers out{};
    in.numChannels = 2;
    out.numChannels = 2;
    if constexpr (std::is_same_v<Sample, float>) {
        in.channelBuffers32 = inputs;
        out.channelBuffers32 = outputs;
    } else {
        in.channelBuffers64 = inputs;
        out.channelBuffers64 = outputs;
    }
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = std::is_same_v<Sample, float> ? kSample32 : kSample64;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    return processor->process(&data);
}

// The template body is in this source file, so these two instantiations are what other test files
// link against.
template tresult Vst3Plugin::process<float>(const float*, const float*, float*, float*, int32,
                                            IParameterChanges*);
template tresult Vst3Plugin::process<double>(const double*, const double*, double*, double*, int32,
                                             IParameterChanges*);

tresult Vst3Plugin::flush(IParameterChanges* changes) {
    // Zero-initialised, so there are no frames and no buses: the call delivers parameter changes
    // and no audio.
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = changes;
    return processor->process(&data);
}

std::vector<unsigned char> Vst3Plugin::state() const {
    MemoryStream stream;
    // A failed save gives an empty vector, which a comparison with a 12-byte chunk then catches.
    if (component->getState(&stream) != kResultOk)
        return {};
    return stream.data();
}

tresult Vst3Plugin::restore(std::vector<unsigned char> bytes) const {
    MemoryStream stream(std::move(bytes));
    return component->setState(&stream);
}

} // namespace mellix::test::vst3
