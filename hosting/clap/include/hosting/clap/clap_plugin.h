// The CLAP host for one plug-in: loads the .clap module, creates the
// plug-in whose id is given (else the factory's first) with a host record
// of its own, and drives it through our declarations of the interface.
// Parameter changes inside a block go to the plug-in as timed value events,
// so a sample-accurate plug-in cuts the block itself.
#pragma once

#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"
#include "hosting/clap/events.h"
#include "hosting/clap/host_record.h"
#include "hosting/common/hosted_plugin.h"

#include <memory>
#include <string>
#include <vector>

namespace mellix::hosting::clap {

class ClapPlugin final : public HostedPlugin {
  public:
    // `names` is how the host names itself to the plug-in. Throws HostError.
    ClapPlugin(const std::string& path, ClapHost::Names names, const std::string& pluginId = {});
    ~ClapPlugin() override;

    PluginFormat format() const override { return PluginFormat::Clap; }
    std::string pluginId() const override;
    std::string name() const override;
    PluginIdentity identity() const override;
    int numInputs() const override { return static_cast<int>(inputChannels); }
    int numOutputs() const override { return static_cast<int>(outputChannels); }

    // Values are normalised to each parameter's declared range.
    int numParameters() const override { return static_cast<int>(infos.size()); }
    std::string parameterName(int index) const override;
    std::string parameterLabel(int) const override { return {}; }
    std::string parameterDisplay(int index) const override;
    float parameter(int index) const override;
    void setParameter(int index, float value) override;

    // The state is whatever the plug-in saves.
    bool keepsState() const override { return true; }
    std::vector<std::uint8_t> state() const override;
    void setState(std::span<const std::uint8_t> bytes) override;

    std::string missingPath(bool doublePrecision) const override;

  protected:
    void startProcessing(double sampleRate, int maxBlock, bool doublePrecision) override;
    void stopProcessing() override;
    void processBlock(float** inputs, float** outputs, int frames) override;
    void processBlock(double** inputs, double** outputs, int frames) override;
    bool takesChangesInBlock() const override { return true; }
    void processWithChanges(float** inputs, float** outputs, int frames,
                            std::span<const BlockChange> changes) override;
    void processWithChanges(double** inputs, double** outputs, int frames,
                            std::span<const BlockChange> changes) override;

  private:
    void createPlugin(const std::string& pluginId);
    void readPorts();
    void readParameters();
    double plainValue(int index, float normalised) const;
    void queue(int frame, int index, float value);
    template <typename Sample> void run(Sample** inputs, Sample** outputs, int frames);

    ClapModule module;
    ClapHost host;
    std::unique_ptr<ClapInstance> instance;
    const clap_plugin* plugin = nullptr;
    std::uint32_t inputChannels = 0, outputChannels = 0;
    bool ports64 = false;
    std::vector<clap_param_info> infos;
    EventList pending; // value events for the next call
};

} // namespace mellix::hosting::clap
