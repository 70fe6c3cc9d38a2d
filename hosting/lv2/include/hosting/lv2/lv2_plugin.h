// The LV2 host for one plug-in, through lilv: finds it by bundle directory
// or URI, maps its control input ports to parameters and its audio ports to
// channels, and runs one instance made when processing starts. Every LV2
// plug-in's audio is 32-bit float.
#pragma once

#include "hosting/common/hosted_plugin.h"

#include <lilv/lilv.h>

#include <string>
#include <vector>

namespace mellix::hosting::lv2 {

class Lv2Plugin final : public HostedPlugin {
  public:
    // `where` is a bundle directory (holding exactly one plug-in) when
    // `isBundle`, else a plug-in URI. Throws HostError.
    Lv2Plugin(const std::string& where, bool isBundle);
    ~Lv2Plugin() override;

    PluginFormat format() const override { return PluginFormat::Lv2; }
    std::string pluginId() const override;
    std::string name() const override;
    PluginIdentity identity() const override;
    int numInputs() const override { return static_cast<int>(audioIn.size()); }
    int numOutputs() const override { return static_cast<int>(audioOut.size()); }

    int numParameters() const override { return static_cast<int>(controls.size()); }
    std::string parameterName(int index) const override;
    std::string parameterSymbol(int index) const override;
    std::string parameterLabel(int) const override { return {}; }
    std::string parameterDisplay(int index) const override;
    float parameter(int index) const override;
    void setParameter(int index, float value) override;

    // No state beyond the control values, which are the parameters.
    bool keepsState() const override { return false; }
    std::vector<std::uint8_t> state() const override { return {}; }
    void setState(std::span<const std::uint8_t> bytes) override;

    std::string missingPath(bool doublePrecision) const override;

  protected:
    void startProcessing(double sampleRate, int maxBlock, bool doublePrecision) override;
    void stopProcessing() override;
    void processBlock(float** inputs, float** outputs, int frames) override;
    // Never reached: missingPath(true) refuses the 64-bit path first.
    void processBlock(double**, double**, int) override {}

  private:
    struct Control {
        std::uint32_t port;
        std::string symbol;
        std::string name;
        float minimum;
        float maximum;
        float value; // what the port reads, in the port's own range
    };
    struct OtherPort {
        std::uint32_t port;
        bool controlOutput; // connected to `sink`, the rest left unconnected
    };

    void findPlugin(const std::string& where, bool isBundle);
    void readPorts();

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<Control> controls;
    std::vector<std::uint32_t> audioIn, audioOut;
    std::vector<OtherPort> others;
    std::vector<float> sink; // control outputs
};

} // namespace mellix::hosting::lv2
