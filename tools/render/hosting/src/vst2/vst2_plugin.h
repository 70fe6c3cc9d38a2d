// A VST 2.4 host for one instance: loads the library, calls its entry point,
// checks the record it returns, and drives it through the AEffect record.
// Every failure to load becomes a RenderError with one clear message.
#pragma once

#include "abi/vst2/aeffect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mellix::render {

class PluginHost {
  public:
    // Loads the library at `path`, creates an instance and opens it.
    explicit PluginHost(const std::string& path);
    // Closes the instance, then unloads the library.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const std::string& path() const { return libraryPath; }
    const AEffect& record() const { return *fx; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;

    bool hasFlag(VstInt32 flag) const { return (fx->flags & flag) != 0; }
    VstInt32 uniqueId() const { return fx->uniqueID; }
    VstInt32 version() const { return fx->version; }
    VstInt32 numParams() const { return fx->numParams; }
    VstInt32 numPrograms() const { return fx->numPrograms; }
    VstInt32 numInputs() const { return fx->numInputs; }
    VstInt32 numOutputs() const { return fx->numOutputs; }

    // A text request answered into a zeroed buffer, cut at `limit` characters.
    std::string text(VstInt32 opcode, VstInt32 index, int limit) const;
    std::string parameterName(VstInt32 index) const;
    std::string parameterLabel(VstInt32 index) const;
    std::string parameterDisplay(VstInt32 index) const;
    float getParameter(VstInt32 index) const;
    void setParameter(VstInt32 index, float value) const;

    std::string programName() const;
    void setProgramName(const std::string& name) const;
    VstInt32 currentProgram() const;
    void setProgram(VstInt32 program) const;
    // The plug-in's state as it hands it out (copied), `preset` selecting a
    // single program's chunk rather than the whole bank's.
    std::vector<std::uint8_t> chunk(bool preset) const;
    void setChunk(const std::vector<std::uint8_t>& bytes, bool preset) const;

    VstIntPtr canDo(const char* capability) const;

    // Switching on sends rate, block size and precision first.
    void switchOn(float sampleRate, VstInt32 blockSize, bool doublePrecision);
    void switchOff();

    void process(float** inputs, float** outputs, VstInt32 frames) const {
        fx->processReplacing(fx, inputs, outputs, frames);
    }
    void process(double** inputs, double** outputs, VstInt32 frames) const {
        fx->processDoubleReplacing(fx, inputs, outputs, frames);
    }

  private:
    std::string libraryPath;
    void* library = nullptr;
    AEffect* fx = nullptr;
    bool on = false;
};

// Reads a four-character code as text, or "????" when it is not printable.
std::string fourCharText(VstInt32 code);

} // namespace mellix::render
