// Mellix: the plug-in class the host talks to. It holds the parameter store,
// the program name, the capability texts and the signal path's state, and
// answers the host's requests; the signal path itself lives in dsp/.
#pragma once

#include "dsp/processor.h"
#include "host/audio_effect_x.h"
#include "parameters.h"

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <string_view>

namespace mellix {

inline constexpr VstInt32 kChunkSize = 12;

class Mellix : public AudioEffectX {
  public:
    explicit Mellix(audioMasterCallback audioMaster);
    ~Mellix() override;

    // --- Processing (audio thread, one call at a time).
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;

    // --- Parameters (any thread): stored bit for bit, read once per block.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    // --- Program name (host threads; never touched by processing).
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;

    // --- Parameter texts: nine bytes written for a valid index, none otherwise.
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    // --- State chunk: three little-endian floats, no header.
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    // --- Identity and capabilities: constant answers.
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr canDo(char* text) override;
    VstInt32 getPlugCategory() override;

    // --- Diagnostics: a read-only view of the signal path's state, for tests
    // that check its invariants; read it only while no processing call runs.
    const dsp::ProcessorState& processorState() const { return processor; }

  private:
    std::atomic<float>* parameter(VstInt32 index);
    dsp::BlockCoefficients blockCoefficients() const;

    char programName[kVstMaxProgNameLen + 1];
    std::set<std::string, std::less<>> canDoSet;
    dsp::ProcessorState processor;
    std::atomic<float> strength;
    std::atomic<float> output;
    std::atomic<float> dryWet;
    // The block handed out by getChunk; valid until the next getChunk.
    std::array<unsigned char, kChunkSize> chunk{};
};

} // namespace mellix
