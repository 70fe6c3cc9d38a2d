/*
 * Loads and enters a VST3 module, then runs an instance of the factory's first class on stereo
 * buffers. The module constructor opens the library, enter() calls its entry function and fetches
 * the factory, and the id of class 0 is kept for Vst3Instance to create from. start() comes before
 * process(). The instance's code lives in the module, so the Vst3Module has to outlive it.
 */
#include "hosting/vst3/vst3_module.h"

#include "hosting/vst3/memory_stream.h"

#include <cstring>
#include <type_traits>

namespace mellix::hosting::vst3 {

Vst3Module::Vst3Module(const std::string& path) : lib(path) {
    if (!lib.loaded()) {
        problem = "cannot load VST3 binary " + path + ": " + lib.error();
        return;
    }
    enter(path);
    if (factory_ == nullptr)
        return;
    PClassInfo info{};
    if (factory_->getClassInfo(0, &info) == kResultOk)
        std::memcpy(cid, info.cid, sizeof cid);
}

void Vst3Module::enter(const std::string& path) {
    auto getFactory = reinterpret_cast<GetFactoryProc>(lib.symbol("GetPluginFactory"));
#if defined(_WIN32)
    if (getFactory == nullptr) {
        problem = "VST3 binary " + path + " lacks GetPluginFactory";
        return;
    }
    // InitDll is optional: without it the module counts as entered, and only one that returns
    // false stops the load.
    if (auto init = reinterpret_cast<InitDllProc>(lib.symbol("InitDll")); init && !init()) {
        problem = "VST3 binary " + path + ": InitDll failed";
        return;
    }
#else
    auto entry = reinterpret_cast<ModuleEntryProc>(lib.symbol("ModuleEntry"));
    // ModuleExit is looked up before ModuleEntry is called, so no module is entered that could not
    // be left again.
    if (entry == nullptr || getFactory == nullptr || lib.symbol("ModuleExit") == nullptr) {
        problem = "VST3 binary " + path + " lacks GetPluginFactory, ModuleEntry or ModuleExit";
        return;
    }
    if (!entry(lib.native())) {
        problem = "VST3 binary " + path + ": ModuleEntry failed";
        return;
    }
#endif
    // Set before the factory is fetched: even if none comes, the destructor has to balance the
    // entry call with an exit.
    entered = true;
    factory_ = getFactory();
    if (factory_ == nullptr)
        problem = "VST3 binary " + path + " gave no factory";
}

Vst3Module::~Vst3Module() {
    // The factory goes back while the module is still entered. `lib` is a member, destroyed only
    // after this body, so the exit function can still be called.
    if (factory_ != nullptr)
        factory_->release();
    if (!entered)
        return;
#if defined(_WIN32)
    if (auto exit = reinterpret_cast<ExitDllProc>(lib.symbol("ExitDll")))
        exit();
#else
    if (auto exit = reinterpret_cast<ModuleExitProc>(lib.symbol("ModuleExit")))
        exit();
#endif
}

Vst3Instance::Vst3Instance(const Vst3Module& module) {
    if (!module.loaded())
        return;
    void* obj = nullptr;
    if (module.factory()->createInstance(module.classId(), kIComponentIid.data(), &obj) !=
        kResultOk)
        return;
    component = static_cast<IComponent*>(obj);
    component->initialize(nullptr);
    if (component->queryInterface(kIAudioProcessorIid.data(), &obj) == kResultOk)
        processor = static_cast<IAudioProcessor*>(obj);
    // A class whose controller is a separate object leaves `controller` null, and operator bool
    // then says false.
    if (component->queryInterface(kIEditControllerIid.data(), &obj) == kResultOk)
        controller = static_cast<IEditController*>(obj);
}

// Undoes start() in reverse: processing off, then inactive, then terminate. Each pointer brought
// its own reference from createInstance or queryInterface and is released once.
Vst3Instance::~Vst3Instance() {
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

// The interface wants the setup while the component is inactive, and processing switched on only
// once it is active. Needs both component and processor.
void Vst3Instance::start(double sampleRate, int32 sampleSize, int32 maxBlock) {
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
    processor->setupProcessing(&setup);
    component->setActive(1);
    processor->setProcessing(1);
}

template <typename Sample>
tresult Vst3Instance::process(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                              Sample* outRight, int32 frames, IParameterChanges* changes) {
    // The interface's channel pointers are not const, hence the casts. These arrays and the bus
    // structs are on the stack and hold only for this call.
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

// The template's body is in this source file, so the two sample types callers can use are
// instantiated here.
template tresult Vst3Instance::process<float>(const float*, const float*, float*, float*, int32,
                                              IParameterChanges*);
template tresult Vst3Instance::process<double>(const double*, const double*, double*, double*,
                                               int32, IParameterChanges*);

// Passes no buses and no frames: the call only carries `changes` to the processor.
tresult Vst3Instance::flush(IParameterChanges* changes) {
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = changes;
    return processor->process(&data);
}

std::vector<unsigned char> Vst3Instance::state() const {
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk)
        return {};
    return stream.data();
}

tresult Vst3Instance::restore(std::vector<unsigned char> bytes) const {
    MemoryStream stream(std::move(bytes));
    return component->setState(&stream);
}

} // namespace mellix::hosting::vst3
