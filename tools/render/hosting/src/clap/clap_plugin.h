// The CLAP host for one plug-in: loads the .clap module, creates the
// factory's first plug-in (or the one whose id is given) with a host record
// of its own, and drives it through our declarations of the interface.
// Parameter changes inside a block go to the plug-in as timed value events,
// so a sample-accurate plug-in cuts the block itself.
#pragma once

#include "abi/clap/audio_ports.h"
#include "abi/clap/params.h"
#include "abi/clap/plugin.h"
#include "abi/clap/state.h"
#include "hosting/hosted_plugin.h"

#include <string>
#include <vector>

namespace mellix::render {

class ClapPlugin final : public HostedPlugin {
  public:
    // Throws RenderError.
    explicit ClapPlugin(const std::string& path);
    ~ClapPlugin() override;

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

    // The state is whatever the plug-in saves; one program, without a name.
    bool keepsStateChunk() const override { return true; }
    std::vector<std::uint8_t> state(StateScope scope) const override;
    void setState(std::span<const std::uint8_t> bytes, StateScope scope) override;
    std::int32_t presetId() const override { return twinId; }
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
    void processBlock(float** inputs, float** outputs, int frames) override;
    void processBlock(double** inputs, double** outputs, int frames) override;
    bool takesChangesInBlock() const override { return true; }
    void processWithChanges(float** inputs, float** outputs, int frames,
                            std::span<const BlockChange> changes) override;
    void processWithChanges(double** inputs, double** outputs, int frames,
                            std::span<const BlockChange> changes) override;

  private:
    // Value events for one call, in storage that lives as long as the host.
    struct EventQueue {
        std::vector<clap_event_param_value> events;
        clap_input_events list{this, size, get};
        static std::uint32_t CLAP_ABI size(const clap_input_events* l);
        static const clap_event_header* CLAP_ABI get(const clap_input_events* l,
                                                     std::uint32_t index);
    };

    void loadModule(const std::string& path);
    void createPlugin();
    void readPorts();
    void readParameters();
    double plainValue(int index, float normalised) const;
    void queue(int frame, int index, float value);
    template <typename Sample> void run(Sample** inputs, Sample** outputs, int frames);

    void* library = nullptr;
    const clap_plugin_entry* entry = nullptr;
    bool entryInitialised = false;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* stateExt = nullptr;
    clap_host host{};
    clap_host_params hostParams{};
    std::uint32_t inputChannels = 0, outputChannels = 0;
    bool ports64 = false;
    std::vector<clap_param_info> infos;
    std::int32_t twinId = 0;
    bool active = false;
    EventQueue pending;
};

} // namespace mellix::render
