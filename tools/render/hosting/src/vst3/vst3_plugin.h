// The VST3 host for one instance: loads the bundle's binary for this
// machine, enters the module, creates the first audio module class of its
// factory and drives it through our abi/vst3 declarations. Timed settings
// reach the processor as queue points at their frames inside the block (the
// plug-in cuts the block itself); values set between blocks as points at the
// next block's first frame. The controller is told too, for its display.
#pragma once

#include "abi/vst3/component.h"
#include "abi/vst3/edit_controller.h"
#include "abi/vst3/factory.h"
#include "host_objects.h"
#include "hosting/hosted_plugin.h"

#include <string>
#include <vector>

namespace mellix::render {

class Vst3Plugin final : public HostedPlugin {
  public:
    // `bundle` is the Name.vst3 directory. Throws RenderError.
    explicit Vst3Plugin(const std::string& bundle);
    ~Vst3Plugin() override;

    std::string name() const override { return className; }
    PluginIdentity identity() const override;
    int numInputs() const override { return inputs; }
    int numOutputs() const override { return outputs; }

    int numParameters() const override { return static_cast<int>(ids.size()); }
    std::string parameterName(int index) const override;
    std::string parameterLabel(int index) const override;
    std::string parameterDisplay(int index) const override;
    float parameter(int index) const override;
    void setParameter(int index, float value) override;

    // The component's state; one program, without a name.
    bool keepsStateChunk() const override { return true; }
    std::vector<std::uint8_t> state(StateScope scope) const override;
    void setState(std::span<const std::uint8_t> bytes, StateScope scope) override;
    // A class that took over from a VST 2.4 plug-in carries that plug-in's
    // id inside its class id, and reads its preset files.
    std::int32_t presetId() const override { return vst2Id; }
    std::int32_t presetVersion() const override { return 0; }
    int numPrograms() const override { return 1; }
    int currentProgram() const override { return 0; }
    void setProgram(int) override {}
    std::string programName() const override { return {}; }
    void setProgramName(const std::string&) override {}

    std::string missingPath(bool doublePrecision) const override;

  protected:
    void startProcessing(double sampleRate, int maxBlock, bool doublePrecision) override;
    void stopProcessing() override;
    void processBlock(float** in, float** out, int frames) override;
    void processBlock(double** in, double** out, int frames) override;
    bool takesChangesInBlock() const override { return true; }
    void processWithChanges(float** in, float** out, int frames,
                            std::span<const BlockChange> changes) override;
    void processWithChanges(double** in, double** out, int frames,
                            std::span<const BlockChange> changes) override;

  private:
    template <typename Sample> void run(Sample** in, Sample** out, int frames);
    template <typename Sample>
    void runWithChanges(Sample** in, Sample** out, int frames,
                        std::span<const BlockChange> changes);
    void flush() const;
    void release();

    std::string binary;
    void* library = nullptr;
    abi::vst3::IPluginFactory* factory = nullptr;
    abi::vst3::IComponent* component = nullptr;
    abi::vst3::IAudioProcessor* processor = nullptr;
    abi::vst3::IEditController* controller = nullptr;
    bool separateController = false;
    abi::vst3::PClassInfo2 info{};
    std::string className;
    std::string classIdText;
    std::int32_t vst2Id = 0;
    int inputs = 0;
    int outputs = 0;
    std::vector<abi::vst3::ParamID> ids;
    std::vector<double> values; // what the host set, by index
    // Changes for the processor's next block; a const state() query flushes them.
    mutable vst3::BlockChanges pending{64};
    bool on = false;
    bool doublePath = false;
};

} // namespace mellix::render
