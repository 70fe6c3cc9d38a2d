// The VST 2.4 host for one instance: loads the library, calls its entry
// point, checks the record it returns, and drives it through the AEffect
// record. Every failure to load becomes a HostError with one clear message.
// Its programs are reached through ProgramBank.
#pragma once

#include "abi/vst2/aeffect.h"
#include "abi/vst2/vst_constants.h"
#include "hosting/common/hosted_plugin.h"
#include "hosting/common/program_bank.h"
#include "hosting/vst2/vst2_module.h"

#include <string>

namespace mellix::hosting::vst2 {

class Vst2Plugin final : public HostedPlugin, public ProgramBank {
  public:
    // Loads the library at `path`, creates an instance and opens it.
    explicit Vst2Plugin(const std::string& path);
    // Switches off and closes the instance, then unloads the library.
    ~Vst2Plugin() override;

    PluginFormat format() const override { return PluginFormat::Vst2; }
    std::string pluginId() const override { return fourCharText(fx->uniqueID); }
    std::string name() const override { return text(effGetEffectName, 0, kVstMaxEffectNameLen); }
    PluginIdentity identity() const override;
    int numInputs() const override { return fx->numInputs; }
    int numOutputs() const override { return fx->numOutputs; }

    int numParameters() const override { return fx->numParams; }
    std::string parameterName(int index) const override;
    std::string parameterLabel(int index) const override;
    std::string parameterDisplay(int index) const override;
    float parameter(int index) const override;
    void setParameter(int index, float value) override;

    // The state is the bank's chunk, where the plug-in keeps chunks.
    bool keepsState() const override { return hasFlag(effFlagsProgramChunks); }
    std::vector<std::uint8_t> state() const override { return chunk(false); }
    void setState(std::span<const std::uint8_t> bytes) override { restore(bytes, false); }
    ProgramBank* programs() override { return this; }

    std::int32_t presetId() const override { return fx->uniqueID; }
    std::int32_t presetVersion() const override { return fx->version; }
    int numPrograms() const override { return fx->numPrograms; }
    int currentProgram() const override;
    void setProgram(int program) override;
    std::string programName() const override;
    void setProgramName(const std::string& name) override;
    std::vector<std::uint8_t> programState() const override { return chunk(true); }
    void setProgramState(std::span<const std::uint8_t> bytes) override { restore(bytes, true); }

    std::string missingPath(bool doublePrecision) const override;

  protected:
    void startProcessing(double sampleRate, int maxBlock, bool doublePrecision) override;
    void stopProcessing() override;
    void processBlock(float** inputs, float** outputs, int frames) override {
        fx->processReplacing(fx, inputs, outputs, frames);
    }
    void processBlock(double** inputs, double** outputs, int frames) override {
        fx->processDoubleReplacing(fx, inputs, outputs, frames);
    }

  private:
    bool hasFlag(VstInt32 flag) const { return (fx->flags & flag) != 0; }
    // A request that changes the plug-in.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    // A request that only asks: the text, chunk and capability queries.
    VstIntPtr ask(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                  float opt = 0.0f) const;
    // A text request answered into a zeroed buffer, cut at `limit` characters.
    std::string text(VstInt32 opcode, VstInt32 index, int limit) const;
    VstIntPtr canDo(const char* capability) const;
    std::vector<std::uint8_t> chunk(bool program) const;
    void restore(std::span<const std::uint8_t> bytes, bool program);

    Vst2Module library;
    AEffect* fx = nullptr;
    bool on = false;
};

} // namespace mellix::hosting::vst2
