// AudioEffectX: the base extended with the requests of interface 2.x
// (identity texts, capabilities, categories, parameter properties, ...),
// each with the interface's default answer.
#pragma once

#include "formats/vst2/audio_effect.h"

struct VstParameterProperties;

namespace mellix::vst2 {

class AudioEffectX : public AudioEffect {
  public:
    using AudioEffect::AudioEffect;

    // --- Identity: any thread. Buffers hold the interface's limit + 1 bytes.
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual VstInt32 getVendorVersion();
    virtual VstInt32 getPlugCategory();
    // 1: can do, -1: cannot, 0: don't know. The text is zero-terminated.
    virtual VstIntPtr canDo(char* text);
    virtual VstInt32 getVstVersion();

    // --- Parameters and programs, 2.x requests: any thread.
    virtual bool canParameterBeAutomated(VstInt32 index);
    virtual bool string2parameter(VstInt32 index, char* text);
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* properties);
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text);
    virtual VstInt32 getGetTailSize();

    // Switching on asks whether the plug-in wants MIDI before telling the host.
    void resume() override;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;
};

} // namespace mellix::vst2
