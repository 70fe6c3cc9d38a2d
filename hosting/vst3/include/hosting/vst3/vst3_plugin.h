// The VST3 host for one instance: loads the bundle's binary for this
// machine, enters the module, creates an audio module class of its factory
// (the one the caller names, else the first) and drives it through our
// abi/vst3 declarations. Timed settings
// reach the processor as queue points at their frames inside the block (the
// plug-in cuts the block itself); values set between blocks as points at the
// next block's first frame. The controller is told too, for its display.
#pragma once

#include "abi/vst3/component.h"
#include "abi/vst3/edit_controller.h"
#include "abi/vst3/factory.h"
#include "hosting/common/hosted_plugin.h"
#include "hosting/vst3/host_objects.h"
#include "hosting/vst3/vst3_module.h"

#include <memory>
#include <string>
#include <vector>

namespace mellix::hosting::vst3 {

class Vst3Plugin final : public HostedPlugin {
  public:
    // `bundle` is the Name.vst3 directory; `classId` (32 hex digits) the
    // class to create where the factory has it. Throws HostError.
    explicit Vst3Plugin(const std::string& bundle, const std::string& classId = {});
    ~Vst3Plugin() override;

    PluginFormat format() const override { return PluginFormat::Vst3; }
    std::string pluginId() const override { return classIdText; }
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

    // The component's state.
    bool keepsState() const override { return true; }
    std::vector<std::uint8_t> state() const override;
    void setState(std::span<const std::uint8_t> bytes) override;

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
    ParameterInfo infoOf(int index) const;
    void flush() const;
    void release();

    std::string binary;
    std::unique_ptr<Vst3Module> module;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    bool separateController = false;
    PClassInfo2 info{};
    std::string className;
    std::string classIdText;
    int inputs = 0;
    int outputs = 0;
    std::vector<ParamID> ids;
    std::vector<double> values; // what the host set, by index
    // Changes for the processor's next block; a const state() query flushes them.
    mutable ParamChanges pending{64};
    bool on = false;
    bool doublePath = false;
};

} // namespace mellix::hosting::vst3
