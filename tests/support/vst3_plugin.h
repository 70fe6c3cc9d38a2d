// Loads a VST3 binary as a host does (module entry, factory, one class) and
// drives instances of it through our abi/vst3 declarations only.
#pragma once

#include "abi/vst3/component.h"
#include "abi/vst3/edit_controller.h"
#include "abi/vst3/factory.h"
#include "plugin_library.h"
#include "vst3_host_objects.h"

#include <string>
#include <vector>

namespace mellix::test::vst3 {

// The bundle's binary built beside the tests.
const char* vst3PluginPath();

// The module loaded and entered; left (ModuleExit or ExitDll) and unloaded
// on destruction.
class Vst3Module {
  public:
    explicit Vst3Module(const std::string& path = vst3PluginPath());
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    bool loaded() const { return factory_ != nullptr; }
    const std::string& error() const { return problem; }
    IPluginFactory* factory() const { return factory_; }
    const PluginLibrary& library() const { return lib; }
    // The first class's id, as the factory reports it.
    const char* classId() const { return cid; }

  private:
    PluginLibrary lib;
    IPluginFactory* factory_ = nullptr;
    std::string problem;
    TUID cid{};
};

// One instance: created, initialised, asked for its processor and
// controller; terminated and released on destruction.
class Vst3Plugin {
  public:
    explicit Vst3Plugin(const Vst3Module& module);
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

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

} // namespace mellix::test::vst3
