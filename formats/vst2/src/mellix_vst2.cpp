/*
 * Answers the host's requests by passing them to the model, after testing the pointers, counts and
 * indices that the model should not see. Audio of both sample widths goes through one template,
 * with the rate fetched anew for each block. Parameter values live only in the processor; the
 * object itself holds the program name and the last chunk it handed out. createEffectInstance
 * builds the object and keeps exceptions from leaving.
 */
#include "formats/vst2/mellix_vst2.h"

#include "formats/common/host_text.h"
#include "formats/vst2/plugin_factory.h"
#include "model/display.h"
#include "model/identity.h"

#include <array>
#include <cstring>
#include <string_view>

namespace mellix::vst2 {

// Ties the shared id to its four characters, so changing one without the other stops the build.
static_assert(kVst2UniqueId == abi::fourCharCode('m', 'e', 'l', 'l'));

namespace {

using formats::copyHostText;

// The capability texts answered 1; every other text, those the interface
// itself defines included, is answered -1.
constexpr std::array<std::string_view, 3> kCanDoTexts{"plugAsChannelInsert", "plugAsSend",
                                                      "x2in2out"};

// Both paths: four channel pointers and a frame count from the host, checked
// once; a block with any of them missing, or no frames, changes nothing.
template <typename Sample>
void processPath(Processor& processor, Sample** inputs, Sample** outputs, VstInt32 sampleFrames,
                 float sampleRate) {
    // The order matters: the two arrays are tested before their elements are read.
    if (sampleFrames <= 0 || inputs == nullptr || outputs == nullptr || inputs[0] == nullptr ||
        inputs[1] == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
        return;
    processor.process(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames, sampleRate);
}

// The member pointer picks which text of the table entry is returned. The index is not checked
// here, so callers test isParameterIndex first.
const char* parameterText(VstInt32 index, const char* ParameterInfo::*text) {
    return kParameters[static_cast<std::size_t>(index)].*text;
}

} // namespace

Mellix::Mellix(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters) {
    // programName has no initializer, so it must be filled before the host can ask for it. Its
    // array is one byte longer than the limit passed here.
    copyHostText(programName, kDefaultProgramName, kVstMaxProgNameLen);
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kVst2UniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    // Announces that state is saved through getChunk and setChunk.
    programsAreChunks(true);
}

Mellix::~Mellix() = default;

// The rate is read at each call, so a new one counts from the next block.
void Mellix::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    processPath(processor, inputs, outputs, sampleFrames, getSampleRate());
}

void Mellix::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
    processPath(processor, inputs, outputs, sampleFrames, getSampleRate());
}

void Mellix::setParameter(VstInt32 index, float value) {
    processor.setParameter(index, value);
}

float Mellix::getParameter(VstInt32 index) {
    return processor.parameter(index);
}

void Mellix::setProgramName(char* name) {
    if (name != nullptr)
        copyHostText(programName, name, kVstMaxProgNameLen);
}

void Mellix::getProgramName(char* name) {
    if (name != nullptr)
        copyHostText(name, programName, kVstMaxProgNameLen);
}

void Mellix::getParameterLabel(VstInt32 index, char* label) {
    if (isParameterIndex(index) && label != nullptr)
        copyHostText(label, parameterText(index, &ParameterInfo::label), kVstMaxParamStrLen);
}

void Mellix::getParameterDisplay(VstInt32 index, char* text) {
    if (isParameterIndex(index) && text != nullptr) {
        // The display text has a fixed size and is copied whole, so the host's buffer must hold
        // all of it, however short the visible text is.
        const auto display = parameterDisplay(index, getParameter(index));
        std::memcpy(text, display.data(), display.size());
    }
}

void Mellix::getParameterName(VstInt32 index, char* text) {
    if (isParameterIndex(index) && text != nullptr)
        copyHostText(text, parameterText(index, &ParameterInfo::name), kVstMaxParamStrLen);
}

// The unnamed flag is ignored: a request for one program and a request for the whole bank get the
// same block.
VstInt32 Mellix::getChunk(void** data, bool) {
    if (data == nullptr)
        return 0;
    // Kept in the member because the host receives a pointer into it, which a local array would
    // not outlive.
    chunk = encodeState(processor.parameters());
    *data = chunk.data();
    return static_cast<VstInt32>(chunk.size());
}

VstInt32 Mellix::setChunk(void* data, VstInt32 byteSize, bool) {
    // A missing or short block changes nothing: never read past its end.
    if (byteSize < 0)
        return 0;
    // When decodeState yields nothing the parameters stay as they were. The return value is 0
    // either way, so it does not tell the host which happened.
    if (const auto values = decodeState(data, static_cast<std::size_t>(byteSize)))
        processor.setParameters(*values);
    return 0;
}

bool Mellix::getEffectName(char* name) {
    copyHostText(name, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool Mellix::getVendorString(char* text) {
    copyHostText(text, kVendorString, kVstMaxVendorStrLen);
    return true;
}

bool Mellix::getProductString(char* text) {
    copyHostText(text, kProductString, kVstMaxProductStrLen);
    return true;
}

VstInt32 Mellix::getVendorVersion() {
    return kVendorVersion;
}

VstIntPtr Mellix::canDo(char* text) {
    // Must come before the string_view, which reads the text to find its length.
    if (text == nullptr)
        return -1;
    // Exact match only: case, length and every byte count. Nothing is
    // allocated, so hosts may ask from their audio thread.
    const std::string_view asked(text);
    // "plugAsSend" is answered 1, "plugassend" and "plugAsSend " are answered -1.
    for (std::string_view member : kCanDoTexts)
        if (member == asked)
            return 1;
    return -1;
}

VstInt32 Mellix::getPlugCategory() {
    return kPlugCategEffect;
}

// The caller takes ownership of the new object. A failure becomes null, which VSTPluginMain passes
// on to the host.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    try {
        return new Mellix(audioMaster);
    } catch (...) {
        return nullptr; // storage and the members built so far are released
    }
}

} // namespace mellix::vst2
