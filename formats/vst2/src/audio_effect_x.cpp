// Routing and default answers of the interface's 2.x requests.
#include "formats/vst2/audio_effect_x.h"

namespace mellix::vst2 {

// The text defaults here leave the host's buffer untouched; dispatcher turns their false into the
// answer 0.
bool AudioEffectX::getEffectName(char*) {
    return false;
}
bool AudioEffectX::getVendorString(char*) {
    return false;
}
bool AudioEffectX::getProductString(char*) {
    return false;
}
VstInt32 AudioEffectX::getVendorVersion() {
    return 0;
}
VstInt32 AudioEffectX::getPlugCategory() {
    // Only the synth flag is consulted, so a plug-in without it is reported as unknown, not as an
    // effect, unless it overrides this.
    return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}
VstIntPtr AudioEffectX::canDo(char*) {
    return 0;
}
VstInt32 AudioEffectX::getVstVersion() {
    return kVstVersion;
}
bool AudioEffectX::canParameterBeAutomated(VstInt32) {
    return true;
}
bool AudioEffectX::string2parameter(VstInt32, char*) {
    return false;
}
bool AudioEffectX::getParameterProperties(VstInt32, VstParameterProperties*) {
    return false;
}
bool AudioEffectX::getProgramNameIndexed(VstInt32, VstInt32, char*) {
    return false;
}
VstInt32 AudioEffectX::getGetTailSize() {
    return 0;
}

void AudioEffectX::resume() {
    // canDo takes a non-const char*, to which a string literal does not convert, so the text lives
    // in an array.
    static char receiveMidi[] = "receiveVstMidiEvent";
    // canDo may answer -1 for a firm no, as Mellix does, so exactly 1 counts as yes; a plain
    // non-zero test would request MIDI on -1 too.
    if (canDo(receiveMidi) == 1 && audioMaster != nullptr)
        audioMaster(&cEffect, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

// Null text and property pointers are turned away here, before the overridable methods run,
// because overrides such as Mellix::getEffectName write without checking again.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return text != nullptr && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The two numbers cross over: the host's value becomes the first argument and its index
        // the second.
        return text != nullptr && getProgramNameIndexed(static_cast<VstInt32>(value), index, text)
                   ? 1
                   : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetEffectName:
        return text != nullptr && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text != nullptr && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text != nullptr && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        // A null text is answered 0 here and never reaches canDo.
        return text != nullptr ? canDo(text) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        return ptr != nullptr &&
                       getParameterProperties(index, static_cast<VstParameterProperties*>(ptr))
                   ? 1
                   : 0;
    case effGetVstVersion:
        return getVstVersion();
    default:
        // Events, speaker arrangements, offline work, MIDI programs, bypass,
        // shell plug-ins, precision, start/stop: not served, answer 0.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

} // namespace mellix::vst2
