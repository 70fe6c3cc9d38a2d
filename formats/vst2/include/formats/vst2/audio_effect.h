// AudioEffect: the base every plug-in class derives from. It owns the AEffect
// record that the host sees, turns each request arriving through it into a
// virtual operation, and answers with the interface's defaults where nothing
// is overridden. Requests may come in any order and, apart from processing,
// from any host thread.
#pragma once

#include "abi/vst2/aeffect.h"
#include "abi/vst2/vst_constants.h"

#include <atomic>

namespace mellix::vst2 {

class AudioEffect {
  public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host; valid until effClose.
    AEffect* getAeffect() { return &cEffect; }

    // The instance behind a record, or null for a null or foreign record.
    static AudioEffect* fromAeffect(AEffect* effect);

    // --- Processing: one call at a time per instance, on the host's audio thread.
    // Both arrays hold numInputs / numOutputs channel pointers; may alias.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    // --- Parameters: any thread.
    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);

    // --- Programs: any thread. Text buffers hold kVstMaxProgNameLen + 1 bytes.
    virtual void setProgram(VstInt32 program);
    virtual VstInt32 getProgram();
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);

    // --- Parameter texts: buffers hold kVstMaxParamStrLen + 1 bytes.
    virtual void getParameterLabel(VstInt32 index, char* label);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);

    // --- State: the block from getChunk stays valid until the next getChunk.
    virtual VstInt32 getChunk(void** data, bool isPreset);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset);

    // --- Lifecycle and settings: any thread.
    virtual void open();
    virtual void close();
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(VstInt32 size);
    virtual void suspend();
    virtual void resume();

    // The last rate the host sent (44100 until then), as it was sent.
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    VstInt32 getBlockSize() const { return blockSize.load(std::memory_order_relaxed); }

    // Routes one dispatcher request; derived bases extend it with newer requests.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

  protected:
    // Declarations made by the constructor of a plug-in.
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

    AEffect cEffect{};
    // Kept for the version query's sake only: this plug-in never calls the host afterwards.
    audioMasterCallback audioMaster;
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<VstInt32> blockSize{1024};
    VstInt32 numPrograms;
    VstInt32 numParams;

  private:
    void setFlag(VstInt32 flag, bool state) {
        cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }
};

} // namespace mellix::vst2
