// The record's entries and the routing of the interface's original requests.
// Every entry recovers the instance through one checked function, and no
// exception ever travels back into the host. Requests and processing run
// under IEEE defaults, whatever FPU state the host's thread is in (displays,
// chunk limits and the signal path all compare and round floats), and the
// host gets its own state back.
#include "formats/vst2/audio_effect.h"

#include "formats/common/ieee_guard.h"

#include <climits>

namespace mellix::vst2 {

namespace {

// The instance is gone by the time an effClose request returns here, so nothing after the
// dispatcher call may touch it. The guard holds its saved state on the stack and does not depend
// on the instance.
VstIntPtr VSTCALLBACK dispatchEntry(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                    VstIntPtr value, void* ptr, float opt) {
    AudioEffect* instance = AudioEffect::fromAeffect(effect);
    if (instance == nullptr)
        return 0;
    // Declared outside the try block, so the host's floating-point state comes back on both the
    // normal and the exception path.
    const formats::ScopedIeeeArithmetic ieee;
    try {
        return instance->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        // The host cannot tell a request that threw from one that is not handled: both answer 0.
        return 0;
    }
}

// The deprecated accumulating call: hosts of this interface never need it.
void VSTCALLBACK processEntry(AEffect*, float**, float**, VstInt32) {}

// Pointers and frame count reach the override exactly as the host sent them. If the override
// throws, the outputs keep whatever was written up to then.
void VSTCALLBACK processReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                       VstInt32 sampleFrames) {
    if (AudioEffect* instance = AudioEffect::fromAeffect(effect)) {
        const formats::ScopedIeeeArithmetic ieee;
        try {
            instance->processReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void VSTCALLBACK processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                             VstInt32 sampleFrames) {
    if (AudioEffect* instance = AudioEffect::fromAeffect(effect)) {
        const formats::ScopedIeeeArithmetic ieee;
        try {
            instance->processDoubleReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

// Takes no arithmetic guard, so an override runs in the host's own floating-point state. The index
// is not range-checked here; that is left to the override.
void VSTCALLBACK setParameterEntry(AEffect* effect, VstInt32 index, float value) {
    if (AudioEffect* instance = AudioEffect::fromAeffect(effect)) {
        try {
            instance->setParameter(index, value);
        } catch (...) {
        }
    }
}

float VSTCALLBACK getParameterEntry(AEffect* effect, VstInt32 index) {
    if (AudioEffect* instance = AudioEffect::fromAeffect(effect)) {
        try {
            return instance->getParameter(index);
        } catch (...) {
        }
    }
    // Reached for a null or foreign record and after an exception.
    return 0.0f;
}

// Chunk sizes arrive pointer-sized; anything beyond int32 is still "large".
VstInt32 clampToInt32(VstIntPtr value) {
    // A plain cast would keep only the low 32 bits: 4294967296 would become 0, whereas here it
    // becomes 2147483647.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<VstInt32>(value);
}

} // namespace

// Fills the record with defaults that a derived constructor then replaces through the protected
// setters.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // Stored as a pointer to this base, the type fromAeffect casts back to. A derived pointer
    // stored here could have a different address.
    cEffect.object = this;
    cEffect.uniqueID = abi::fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    // Installed for every instance, but the flags above announce only the float path; a plug-in
    // declares this one with canDoubleReplacing.
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() {
    // A host that keeps a stale record pointer finds no instance behind it.
    cEffect.magic = 0;
    cEffect.object = nullptr;
}

// The magic number is compared before the object field is read, so a foreign record's field is
// never taken for an instance.
AudioEffect* AudioEffect::fromAeffect(AEffect* effect) {
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

// The default leaves the output buffers untouched; it does not clear them.
void AudioEffect::processReplacing(float**, float**, VstInt32) {}
void AudioEffect::processDoubleReplacing(double**, double**, VstInt32) {}
void AudioEffect::setParameter(VstInt32, float) {}
float AudioEffect::getParameter(VstInt32) {
    return 0.0f;
}
void AudioEffect::setProgram(VstInt32) {}
VstInt32 AudioEffect::getProgram() {
    return 0;
}
void AudioEffect::setProgramName(char*) {}
void AudioEffect::getProgramName(char*) {}
void AudioEffect::getParameterLabel(VstInt32, char*) {}
void AudioEffect::getParameterDisplay(VstInt32, char*) {}
void AudioEffect::getParameterName(VstInt32, char*) {}
// Reports zero bytes and leaves the host's pointer unwritten.
VstInt32 AudioEffect::getChunk(void**, bool) {
    return 0;
}
VstInt32 AudioEffect::setChunk(void*, VstInt32, bool) {
    return 0;
}
void AudioEffect::open() {}
void AudioEffect::close() {}
// Relaxed order is enough because the rate stands alone: no other data is published with it.
void AudioEffect::setSampleRate(float rate) {
    sampleRate.store(rate, std::memory_order_relaxed);
}
void AudioEffect::setBlockSize(VstInt32 size) {
    blockSize.store(size, std::memory_order_relaxed);
}
void AudioEffect::suspend() {}
void AudioEffect::resume() {}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // Requires an instance created with new. close() comes first, while the derived object is
        // still whole, and only a constant is returned afterwards.
        delete this;
        return 1;
    case effSetProgram:
        // Compared at pointer width before narrowing, so 4294967296 is refused instead of
        // selecting program 0.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr != nullptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr != nullptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        // Only the buffer is checked in these text requests; an override must check the index
        // itself.
        if (ptr != nullptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr != nullptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr != nullptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(clampToInt32(value));
        return 0;
    case effMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case effGetChunk:
        if (ptr == nullptr)
            return 0;
        // A non-zero index asks for the single program, zero for the whole bank.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // A null pointer is passed on, so setChunk must check both data and size. Clamping keeps a
        // size of 4294967308 from narrowing to 12, which could pass for a real three-float block.
        return setChunk(ptr, clampToInt32(value), index != 0);
    default:
        // Editor, deprecated and unknown requests: no editor, nothing written.
        return 0;
    }
}

} // namespace mellix::vst2
