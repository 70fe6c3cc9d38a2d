// IAudioProcessor, the processing call's data, and the host's parameter
// change queues and event lists that come with it.
#pragma once

#include "abi/vst3/base.h"

namespace mellix::abi::vst3 {

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;

// All 32 bits are set, a value reserved to mean "no parameter", so no real parameter may use it as
// its id.
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;
inline constexpr SpeakerArrangement kSpeakerL = 1u << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1u << 1;
// One bit stands for one speaker: 1 | 2 = 3 has two bits set, so the bus has two channels.
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
// Mono has a speaker bit of its own, 0x80000, so a one-channel arrangement does not compare equal
// to kSpeakerL.
inline constexpr SpeakerArrangement kMono = SpeakerArrangement{1} << 19;

enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
inline constexpr uint32 kNoTail = 0;
// A marker rather than a length: adding to it wraps (0xFFFFFFFF + 1 = 0), so test for it before
// doing arithmetic on a tail.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// Three int32 fields fill 12 bytes and the double starts at 16, so 4 bytes of padding lie between
// them. The assert below relies on double being aligned to 8 inside a struct and stops the build
// where it is not.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, bit 0 for the first: 0b10 on a stereo bus marks only the right channel
    // as silent.
    uint64 silenceFlags;
    // Both members share one pointer, and nothing in this struct tells which is valid.
    // ProcessData::symbolicSampleSize decides: kSample32 means the 32-bit member, kSample64 the
    // other. Reading the wrong one takes the samples at the wrong width.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

class IParamValueQueue;
class IParameterChanges;
class IEventList;
// Read by plug-ins that follow the transport; Mellix never looks at it.
struct ProcessContext;
// Note and other events; Mellix has no event bus.
struct Event;

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // At most the maxSamplesPerBlock given to setupProcessing. A host may pass 0 to deliver
    // parameter changes without audio, so the changes have to be handled before an early return.
    int32 numSamples;
    // Counts buses, not channels: one stereo input gives numInputs = 1 and inputs[0].numChannels =
    // 2.
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
// Five int32 fields take 20 bytes. With 8-byte pointers, 4 bytes of padding move inputs to 24, and
// seven pointers end at 80. With 4-byte pointers there is no padding, and 20 + 7 * 4 = 48.
static_assert(sizeof(void*) == 8
                  ? sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
                        offsetof(ProcessData, processContext) == 72
                  : sizeof(ProcessData) == 48 && offsetof(ProcessData, inputs) == 20 &&
                        offsetof(ProcessData, processContext) == 44);

// Holds one parameter's changes within one block. Sample offsets count from the start of that
// block, so they have no meaning once the call has returned.
class IParamValueQueue : public FUnknown {
  public:
    virtual ParamID MELLIX_VST3_CALL getParameterId() = 0;
    virtual int32 MELLIX_VST3_CALL getPointCount() = 0;
    virtual tresult MELLIX_VST3_CALL getPoint(int32 index, int32* sampleOffset,
                                              ParamValue* value) = 0;
    virtual tresult MELLIX_VST3_CALL addPoint(int32 sampleOffset, ParamValue value,
                                              int32* index) = 0;

  protected:
    // Protected, so deleting through an interface pointer does not compile and lifetime stays with
    // addRef and release.
    ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
  public:
    virtual int32 MELLIX_VST3_CALL getParameterCount() = 0;
    virtual IParamValueQueue* MELLIX_VST3_CALL getParameterData(int32 index) = 0;
    virtual IParamValueQueue* MELLIX_VST3_CALL addParameterData(const ParamID* id,
                                                                int32* index) = 0;

  protected:
    ~IParameterChanges() = default;
};

// Event is only declared here, so its pointers can be passed on, but code using just this header
// cannot create or read one.
class IEventList : public FUnknown {
  public:
    virtual int32 MELLIX_VST3_CALL getEventCount() = 0;
    virtual tresult MELLIX_VST3_CALL getEvent(int32 index, Event* e) = 0;
    virtual tresult MELLIX_VST3_CALL addEvent(Event* e) = 0;

  protected:
    ~IEventList() = default;
};

// The host calls setupProcessing while the component is inactive, then IComponent::setActive, then
// setProcessing and process. Buffers that depend on the rate or block size can therefore be
// allocated before the first process call.
class IAudioProcessor : public FUnknown {
  public:
    // Each array holds one arrangement per bus, so numIns and numOuts are bus counts, and the
    // channel count comes from the bits of each entry.
    virtual tresult MELLIX_VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                        SpeakerArrangement* outputs,
                                                        int32 numOuts) = 0;
    virtual tresult MELLIX_VST3_CALL getBusArrangement(int32 dir, int32 index,
                                                       SpeakerArrangement* arr) = 0;
    virtual tresult MELLIX_VST3_CALL canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 MELLIX_VST3_CALL getLatencySamples() = 0;
    virtual tresult MELLIX_VST3_CALL setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult MELLIX_VST3_CALL setProcessing(TBool state) = 0;
    virtual tresult MELLIX_VST3_CALL process(ProcessData* data) = 0;
    virtual uint32 MELLIX_VST3_CALL getTailSamples() = 0;

  protected:
    ~IAudioProcessor() = default;
};

inline constexpr Uid kIAudioProcessorIid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid kIParameterChangesIid =
    makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid kIParamValueQueueIid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid kIEventListIid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

} // namespace mellix::abi::vst3
