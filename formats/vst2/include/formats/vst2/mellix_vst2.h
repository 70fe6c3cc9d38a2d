// Mellix as a VST 2.4 plug-in: the class the host talks to through the
// binding. It keeps the program name and the block handed out by getChunk;
// parameters, state and processing are the model's.
#pragma once

#include "formats/vst2/audio_effect_x.h"
#include "model/processor.h"
#include "model/state_codec.h"

namespace mellix::vst2 {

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

    // --- Diagnostics: the model behind the instance, read-only, for tests
    // that check its invariants (Processor::state); read it only while no
    // processing call runs.
    const Processor& model() const { return processor; }

  private:
    char programName[kVstMaxProgNameLen + 1];
    Processor processor;
    // The block handed out by getChunk; valid until the next getChunk.
    StateChunk chunk{};
};

} // namespace mellix::vst2
