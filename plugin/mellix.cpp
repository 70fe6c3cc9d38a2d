/*
 * Answers the host's calls for one plug-in instance and creates that instance. Parameter calls and
 * chunk restores write three atomics; each processing call turns their current values into block
 * coefficients, checks the host's pointers and passes the block to dsp::processBlock. The float
 * and double calls share one state object but use separate noise counters, so they must not run at
 * the same time. Text and identity calls copy strings into buffers the caller provides.
 */
#include "mellix.h"

#include "float_display.h"
#include "host/host_text.h"
#include "host/plugin_factory.h"
#include "identity.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace mellix {

namespace {

void storeLittleEndian(float value, unsigned char* bytes) {
    std::uint32_t bits;
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The bytes 00 00 80 3F give the bits 0x3F800000, which is 1.0f. The widening to 32 bits comes
// before the shift, so the top byte cannot run into an int's sign bit.
float loadLittleEndian(const unsigned char* bytes) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Restored values are held to 0..1; NaN passes, as both tests are false for it.
float limitToUnit(float value) {
    if (value < 0.0f)
        return 0.0f;
    if (1.0f < value)
        return 1.0f;
    return value;
}

} // namespace

// The atomics start from the parameter table, so an instance that has received no calls already
// reports and uses the defaults.
Mellix::Mellix(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters),
      strength(kParameters[kParamStrength].defaultValue),
      output(kParameters[kParamOutput].defaultValue),
      dryWet(kParameters[kParamDryWet].defaultValue) {
    copyHostText(programName, kDefaultProgramName, kVstMaxProgNameLen);
    for (const char* text : kCanDoTexts)
        canDoSet.insert(text); // may throw bad_alloc: the new-expression undoes it all
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    programsAreChunks(true);
}

Mellix::~Mellix() = default;

// The one place that ties an index to its atomic. Any other index, including kNumParameters and
// negative ones, gives null, and callers test for that rather than checking the range themselves.
std::atomic<float>* Mellix::parameter(VstInt32 index) {
    switch (index) {
    case kParamStrength:
        return &strength;
    case kParamOutput:
        return &output;
    case kParamDryWet:
        return &dryWet;
    default:
        return nullptr;
    }
}

// The three loads are separate, so a change arriving between them can reach this block for one
// parameter and the next block for another. Relaxed order is enough because no other data is
// published through these values.
dsp::BlockCoefficients Mellix::blockCoefficients() const {
    return dsp::blockCoefficients(getSampleRate(), strength.load(std::memory_order_relaxed),
                                  output.load(std::memory_order_relaxed),
                                  dryWet.load(std::memory_order_relaxed));
}

namespace {

// Both paths: four channel pointers and a frame count from the host, checked
// once; a block with any of them missing, or no frames, changes nothing.
template <typename Sample>
void processPath(dsp::ProcessorState& state, Sample** inputs, Sample** outputs,
                 VstInt32 sampleFrames, const dsp::BlockCoefficients& coefficients,
                 dsp::NoiseCounterPair& counters) {
    // The order matters: the outer pointers are tested before their elements are read, and a count
    // of zero or less returns before either.
    if (sampleFrames <= 0 || inputs == nullptr || outputs == nullptr || inputs[0] == nullptr ||
        inputs[1] == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
        return;
    dsp::processBlock<Sample>(state, inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames,
                              coefficients, counters);
}

} // namespace

// The coefficients are an argument, so they are worked out even for a block that processPath then
// turns away.
void Mellix::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    processPath(processor, inputs, outputs, sampleFrames, blockCoefficients(),
                dsp::floatPathCounters());
}

void Mellix::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
    processPath(processor, inputs, outputs, sampleFrames, blockCoefficients(),
                dsp::doublePathCounters());
}

// The value is not limited here, unlike in setChunk, so whatever the host sends reaches the
// coefficient calculation and getParameter returns it unchanged.
void Mellix::setParameter(VstInt32 index, float value) {
    if (std::atomic<float>* p = parameter(index))
        p->store(value, std::memory_order_relaxed);
}

float Mellix::getParameter(VstInt32 index) {
    const std::atomic<float>* p = parameter(index);
    return p != nullptr ? p->load(std::memory_order_relaxed) : 0.0f;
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
        copyHostText(label, kParameters[static_cast<std::size_t>(index)].label, kVstMaxParamStrLen);
}

void Mellix::getParameterDisplay(VstInt32 index, char* text) {
    if (isParameterIndex(index) && text != nullptr) {
        const auto display = float2string(getParameter(index));
        // Copies the whole array at its fixed size, however short the shown text is, so the
        // caller's buffer must hold display.size() bytes.
        std::memcpy(text, display.data(), display.size());
    }
}

void Mellix::getParameterName(VstInt32 index, char* text) {
    if (isParameterIndex(index) && text != nullptr)
        copyHostText(text, kParameters[static_cast<std::size_t>(index)].name, kVstMaxParamStrLen);
}

// Hands out a pointer into this object, not a copy: it dies with the instance, and the next call
// overwrites its bytes. The preset flag is ignored, so both kinds of request get the same 12
// bytes.
VstInt32 Mellix::getChunk(void** data, bool) {
    if (data == nullptr)
        return 0;
    storeLittleEndian(strength.load(std::memory_order_relaxed), chunk.data());
    storeLittleEndian(output.load(std::memory_order_relaxed), chunk.data() + 4);
    storeLittleEndian(dryWet.load(std::memory_order_relaxed), chunk.data() + 8);
    *data = chunk.data();
    return kChunkSize;
}

// The size is signed and so is kChunkSize, so a negative size counts as short and is refused. The
// result is 0 whether or not anything was restored. The values are stored one by one, so a block
// that starts in between may see only some of them.
VstInt32 Mellix::setChunk(void* data, VstInt32 byteSize, bool) {
    // A missing or short block changes nothing: never read past its end.
    if (data == nullptr || byteSize < kChunkSize)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    strength.store(limitToUnit(loadLittleEndian(bytes)), std::memory_order_relaxed);
    output.store(limitToUnit(loadLittleEndian(bytes + 4)), std::memory_order_relaxed);
    dryWet.store(limitToUnit(loadLittleEndian(bytes + 8)), std::memory_order_relaxed);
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

// Gives 1 for a listed text and -1 for anything else, never 0. Null is answered first because a
// string_view cannot be built from it.
VstIntPtr Mellix::canDo(char* text) {
    if (text == nullptr)
        return -1;
    // Exact match only: case, length and every byte count. The lookup by
    // view allocates nothing, so hosts may ask from their audio thread.
    return canDoSet.find(std::string_view(text)) != canDoSet.end() ? 1 : -1;
}

VstInt32 Mellix::getPlugCategory() {
    return kPlugCategEffect;
}

} // namespace mellix

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    // No exception may reach the host through this call, so a failed allocation in the constructor
    // becomes a null result.
    try {
        return new mellix::Mellix(audioMaster);
    } catch (...) {
        return nullptr; // storage and the members built so far are released
    }
}
