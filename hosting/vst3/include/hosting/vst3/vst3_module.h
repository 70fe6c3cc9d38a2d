// Loads a VST3 binary as a host does (module entry, factory) and drives
// instances of its first class through our abi/vst3 declarations only: the
// raw driver the tests and benchmarks use, and what Vst3Plugin loads with.
#pragma once

#include "abi/vst3/component.h"
#include "abi/vst3/edit_controller.h"
#include "abi/vst3/factory.h"
#include "hosting/common/module_library.h"
#include "hosting/vst3/host_objects.h"

#include <string>
#include <vector>

namespace mellix::hosting::vst3 {

// The module loaded and entered; left (ModuleExit or ExitDll) and unloaded
// on destruction. A module that cannot be entered says why in error().
class Vst3Module {
  public:
    explicit Vst3Module(const std::string& path);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    bool loaded() const { return factory_ != nullptr; }
    const std::string& error() const { return problem; }
    IPluginFactory* factory() const { return factory_; }
    const ModuleLibrary& library() const { return lib; }
    // The first class's id, as the factory reports it.
    const char* classId() const { return cid; }

  private:
    void enter(const std::string& path);

    ModuleLibrary lib;
    bool entered = false;
    IPluginFactory* factory_ = nullptr;
    std::string problem;
    TUID cid{};
};

// One instance of the first class: created, initialised, asked for its
// processor and controller; terminated and released on destruction.
class Vst3Instance {
  public:
    explicit Vst3Instance(const Vst3Module& module);
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    explicit operator bool() const {
        return component != nullptr && processor != nullptr && controller != nullptr;
    }

    // setupProcessing, then setActive(1) and setProcessing(1).
    void start(double sampleRate, int32 sampleSize = kSample32, int32 maxBlock = 8192);
    // One processing call on stereo buffers; `changes` may be null.
    template <typename Sample>
    tresult process(const Sample* inLeft, const Sample* inRight, Sample* outLeft, Sample* outRight,
                    int32 frames, IParameterChanges* changes = nullptr);
    tresult flush(IParameterChanges* changes);

    std::vector<unsigned char> state() const;
    tresult restore(std::vector<unsigned char> bytes) const;

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

} // namespace mellix::hosting::vst3
