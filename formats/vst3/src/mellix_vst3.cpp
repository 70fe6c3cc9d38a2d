#include "formats/vst3/mellix_vst3.h"

#include "formats/common/ieee_guard.h"
#include "formats/common/split_block.h"
#include "formats/vst3/class_info.h"
#include "formats/vst3/queue_changes.h"
#include "formats/vst3/state_stream.h"
#include "formats/vst3/utf16.h"
#include "model/display.h"
#include "model/value_policy.h"

#include <algorithm>

namespace mellix::vst3 {

namespace {

using formats::ScopedIeeeArithmetic;

// Ids are unsigned, so this one comparison covers the whole range. An accepted id is then used
// directly as an index into shown.
bool isParameterId(vst3::ParamID id) {
    return id < static_cast<vst3::ParamID>(kNumParameters);
}

// The gain-change meter: a read-only parameter after the three, its
// normalised value the reading across kGainChangeMeter's range in dB.
constexpr vst3::ParamID kMeterId = kGainChangeMeter.id;
static_assert(kMeterId == static_cast<vst3::ParamID>(kNumParameters),
              "the meter follows the parameters");
constexpr double kMeterSpan =
    static_cast<double>(kGainChangeMeter.maximumDb) - kGainChangeMeter.minimumDb;

double meterNormalised(double decibels) {
    return std::clamp((decibels - kGainChangeMeter.minimumDb) / kMeterSpan, 0.0, 1.0);
}

double meterDecibels(double normalised) {
    return kGainChangeMeter.minimumDb + std::clamp(normalised, 0.0, 1.0) * kMeterSpan;
}

// Every range in the table is 0..1, the normalised range: a parameter's
// plain value and its normalised value are one number.
constexpr bool rangesAreNormalised() {
    for (const ParameterInfo& row : kParameters)
        if (row.minimum != 0.0f || row.maximum != 1.0f)
            return false;
    return true;
}
static_assert(rangesAreNormalised(), "plain and normalised values would need a mapping");

// A value held to the parameter's range in double, as the controller keeps
// it; a NaN passes, as a conversion has nothing to keep.
double heldOrNaN(vst3::ParamID id, double value) {
    return heldToRangeDouble(static_cast<std::int32_t>(id), value).value_or(value);
}

// Only the float and double versions have a body, so another sample type fails to link. Reading
// the wrong pointer array would take samples of one width for the other.
template <typename Sample> Sample** channelsOf(vst3::AudioBusBuffers& bus);
template <> float** channelsOf<float>(vst3::AudioBusBuffers& bus) {
    return bus.channelBuffers32;
}
template <> double** channelsOf<double>(vst3::AudioBusBuffers& bus) {
    return bus.channelBuffers64;
}

// The first bus's two channel pointers, or null when the host gave fewer.
template <typename Sample> Sample** stereoOf(vst3::AudioBusBuffers* buses, vst3::int32 count) {
    // Only bus 0 counts, and channels past the second are ignored: a six-channel bus gives its
    // first two, a mono bus gives null.
    if (buses == nullptr || count < 1 || buses[0].numChannels < 2)
        return nullptr;
    Sample** channels = channelsOf<Sample>(buses[0]);
    if (channels == nullptr || channels[0] == nullptr || channels[1] == nullptr)
        return nullptr;
    return channels;
}

} // namespace

// Fills shown so that getParamNormalized answers the defaults before a state or an edit arrives.
Mellix::Mellix() {
    showValues(defaultParameterValues());
}

Mellix::~Mellix() {
    // Gives back the reference setComponentHandler took when the host skips terminate. After
    // terminate the handler is null and nothing is released twice.
    if (handler != nullptr)
        handler->release();
}

// --- FUnknown

vst3::tresult Mellix::queryInterface(const vst3::TUID iid, void** obj) {
    if (obj == nullptr)
        return vst3::kInvalidArgument;
    void* found = nullptr;
    // Each interface is a different base with possibly its own address, so the cast must name the
    // one asked for. FUnknown and IPluginBase both go through IComponent: a host compares FUnknown
    // pointers to tell objects apart, so that answer has to be the same pointer each time.
    if (vst3::kFUnknownIid.matches(iid) || vst3::kIPluginBaseIid.matches(iid) ||
        vst3::kIComponentIid.matches(iid))
        found = static_cast<vst3::IComponent*>(this);
    else if (vst3::kIAudioProcessorIid.matches(iid))
        found = static_cast<vst3::IAudioProcessor*>(this);
    else if (vst3::kIEditControllerIid.matches(iid))
        found = static_cast<vst3::IEditController*>(this);
    *obj = found;
    // *obj is already null at this point, and a refused query takes no reference.
    if (found == nullptr)
        return vst3::kNoInterface;
    addRef();
    return vst3::kResultOk;
}

vst3::uint32 Mellix::addRef() {
    return references.fetch_add(1) + 1;
}

vst3::uint32 Mellix::release() {
    // The count is kept in a local because no member may be read after the delete. When two
    // threads drop the last two references, one gets 1 and the other 0, so a single caller
    // deletes.
    const vst3::uint32 left = references.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

// --- IPluginBase

vst3::tresult Mellix::initialize(vst3::FUnknown*) {
    // Nothing to set up and no host interface to keep: the second call of a
    // single-object host finds everything as the first left it.
    return vst3::kResultOk;
}

// Clearing active here makes the next setActive(true) reset the stages, even if the host never
// switched processing off.
vst3::tresult Mellix::terminate() {
    setComponentHandler(nullptr);
    active = false;
    return vst3::kResultOk;
}

// --- IComponent

vst3::tresult Mellix::getControllerClassId(vst3::TUID) {
    return vst3::kNotImplemented; // the controller is this object
}

vst3::tresult Mellix::setIoMode(vst3::int32) {
    return vst3::kNotImplemented;
}

vst3::int32 Mellix::getBusCount(vst3::int32 type, vst3::int32 dir) {
    return type == vst3::kAudio && (dir == vst3::kInput || dir == vst3::kOutput) ? 1 : 0;
}

vst3::tresult Mellix::getBusInfo(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                 vst3::BusInfo* bus) {
    // Index 0 is the one valid index, in step with the count of 1 that getBusCount gives for audio
    // in either direction.
    if (bus == nullptr || type != vst3::kAudio || index != 0 ||
        (dir != vst3::kInput && dir != vst3::kOutput))
        return vst3::kInvalidArgument;
    bus->mediaType = vst3::kAudio;
    bus->direction = dir;
    bus->channelCount = 2;
    copyUtf16(bus->name, dir == vst3::kInput ? "Stereo In" : "Stereo Out", 128);
    bus->busType = vst3::kMain;
    bus->flags = vst3::BusInfo::kDefaultActive;
    return vst3::kResultOk;
}

vst3::tresult Mellix::getRoutingInfo(vst3::RoutingInfo*, vst3::RoutingInfo*) {
    return vst3::kNotImplemented;
}

vst3::tresult Mellix::activateBus(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                  vst3::TBool) {
    // Processing looks at the buffers the host passes, not at these flags.
    if (type != vst3::kAudio || index != 0 || (dir != vst3::kInput && dir != vst3::kOutput))
        return vst3::kInvalidArgument;
    return vst3::kResultOk;
}

// The reset runs only on the change from off to on, so a repeated activation does not cut the
// running history.
vst3::tresult Mellix::setActive(vst3::TBool state) {
    // Switching on starts the stages and dither afresh: hosts switch off and
    // on around a rate change, and the old rate's history must not carry over.
    if (state != 0 && !active)
        processor.reset();
    active = state != 0;
    return vst3::kResultOk;
}

// The model's restore: held to the range, a NaN keeping the value the
// processor has.
vst3::tresult Mellix::restoreComponent(vst3::IBStream* state) {
    if (state == nullptr)
        return vst3::kInvalidArgument;
    const ScopedIeeeArithmetic ieee;
    const auto chunk = readState(state);
    if (!chunk)
        return vst3::kResultFalse;
    const auto values = restoreState(chunk->data(), chunk->size(), processor.parameters());
    processor.setParameters(*values);
    showValues(*values);
    return vst3::kResultOk;
}

vst3::tresult Mellix::saveComponent(vst3::IBStream* state) {
    if (state == nullptr)
        return vst3::kInvalidArgument;
    // The saved values are the processor's, not the shown ones. An edit made only through
    // setParamNormalized enters the state once the host has also sent it through a parameter
    // queue.
    return writeState(state, processor.parameters()) ? vst3::kResultOk : vst3::kResultFalse;
}

// --- IAudioProcessor

vst3::tresult Mellix::setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                         vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) {
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr)
        return vst3::kResultFalse;
    // Nothing is stored here. A mono or surround request is refused and getBusArrangement goes on
    // answering stereo, which tells the host what to use instead.
    return inputs[0] == vst3::kStereo && outputs[0] == vst3::kStereo ? vst3::kResultTrue
                                                                     : vst3::kResultFalse;
}

vst3::tresult Mellix::getBusArrangement(vst3::int32 dir, vst3::int32 index,
                                        vst3::SpeakerArrangement* arr) {
    if (arr == nullptr || index != 0 || (dir != vst3::kInput && dir != vst3::kOutput))
        return vst3::kInvalidArgument;
    *arr = vst3::kStereo;
    return vst3::kResultOk;
}

vst3::tresult Mellix::canProcessSampleSize(vst3::int32 symbolicSampleSize) {
    return symbolicSampleSize == vst3::kSample32 || symbolicSampleSize == vst3::kSample64
               ? vst3::kResultTrue
               : vst3::kResultFalse;
}

vst3::uint32 Mellix::getLatencySamples() {
    return 0;
}

vst3::tresult Mellix::setupProcessing(vst3::ProcessSetup* setup) {
    if (setup == nullptr || (setup->symbolicSampleSize != vst3::kSample32 &&
                             setup->symbolicSampleSize != vst3::kSample64))
        return vst3::kInvalidArgument;
    const ScopedIeeeArithmetic ieee;
    // Nothing depends on the block size, so nothing is allocated; the rate
    // applies from the next block on, also when a host sends it while active.
    sampleRate.store(processingSampleRate(setup->sampleRate), std::memory_order_relaxed);
    return vst3::kResultOk;
}

vst3::tresult Mellix::setProcessing(vst3::TBool) {
    return vst3::kResultOk; // processing needs no start or stop
}

template <typename Sample> void Mellix::processBlock(vst3::ProcessData& data, Sample** outputs) {
    QueueChanges changes(data.inputParameterChanges);
    if (data.numSamples == 0 || outputs == nullptr) {
        // A flush, or nowhere to write: the changes apply, no audio runs.
        while (changes.nextFrame())
            changes.applyNext(processor);
        return;
    }
    const std::int32_t frames = data.numSamples;
    const Sample* inLeft;
    const Sample* inRight;
    if (Sample** inputs = stereoOf<Sample>(data.inputs, data.numInputs)) {
        inLeft = inputs[0];
        inRight = inputs[1];
    } else {
        // No input: silence, processed in place in the outputs.
        std::fill_n(outputs[0], frames, Sample{});
        std::fill_n(outputs[1], frames, Sample{});
        inLeft = outputs[0];
        inRight = outputs[1];
    }
    formats::processSplit(processor, inLeft, inRight, outputs[0], outputs[1], frames,
                          sampleRate.load(std::memory_order_relaxed), changes);
    data.outputs[0].silenceFlags = 0;
    reportMeter(data);
}

// The meter's reading at the block's end, as one point at its last frame of
// the host's output changes, when the host passes them.
void Mellix::reportMeter(vst3::ProcessData& data) {
    if (data.outputParameterChanges == nullptr)
        return;
    vst3::int32 queueIndex = 0;
    vst3::IParamValueQueue* queue =
        data.outputParameterChanges->addParameterData(&kMeterId, &queueIndex);
    if (queue == nullptr)
        return;
    vst3::int32 pointIndex = 0;
    queue->addPoint(data.numSamples - 1, meterNormalised(processor.gainChangeDb()), &pointIndex);
}

vst3::tresult Mellix::process(vst3::ProcessData* data) {
    // A negative count is refused here because processBlock uses it as a fill length and frame
    // count. Zero is let through: it is how a host flushes parameter changes.
    if (data == nullptr || data->numSamples < 0)
        return vst3::kInvalidArgument;
    const ScopedIeeeArithmetic ieee;
    // The pointer type picks the processBlock version, so even a null result from stereoOf leads
    // to the right sample format and its changes still apply.
    if (data->symbolicSampleSize == vst3::kSample32)
        processBlock(*data, stereoOf<float>(data->outputs, data->numOutputs));
    else if (data->symbolicSampleSize == vst3::kSample64)
        processBlock(*data, stereoOf<double>(data->outputs, data->numOutputs));
    else
        return vst3::kInvalidArgument;
    return vst3::kResultOk;
}

vst3::uint32 Mellix::getTailSamples() {
    return vst3::kNoTail;
}

// --- IEditController

void Mellix::showValues(const ParameterValues& values) {
    // Each value is stored atomically but the set is not, so a reader on another thread may
    // briefly see old and new values side by side.
    for (std::size_t i = 0; i < values.size(); ++i)
        shown[i].store(values[i], std::memory_order_relaxed);
}

// The component's restore of the same bytes, a NaN keeping what is shown.
vst3::tresult Mellix::setComponentState(vst3::IBStream* state) {
    if (state == nullptr)
        return vst3::kInvalidArgument;
    const ScopedIeeeArithmetic ieee;
    const auto chunk = readState(state);
    if (!chunk)
        return vst3::kResultFalse;
    ParameterValues current{};
    for (std::size_t i = 0; i < current.size(); ++i)
        current[i] = static_cast<float>(shown[i].load(std::memory_order_relaxed));
    showValues(*restoreState(chunk->data(), chunk->size(), current));
    return vst3::kResultOk;
}

// The controller keeps nothing of its own: what it shows comes from the
// component's state and the host's edits. A saved controller state is empty,
// so a stale one can never override the component's on load.
vst3::tresult Mellix::restoreController(vst3::IBStream* state) {
    return state != nullptr ? vst3::kResultOk : vst3::kInvalidArgument;
}

vst3::tresult Mellix::saveController(vst3::IBStream* state) {
    return state != nullptr ? vst3::kResultOk : vst3::kInvalidArgument;
}

vst3::int32 Mellix::getParameterCount() {
    return kNumParameters + 1; // the meter
}

vst3::tresult Mellix::getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo* info) {
    if (info != nullptr && paramIndex == static_cast<vst3::int32>(kMeterId)) {
        info->id = kMeterId;
        copyUtf16(info->title, kGainChangeMeter.name, 128);
        copyUtf16(info->shortTitle, kGainChangeMeter.name, 128);
        copyUtf16(info->units, "dB", 128);
        info->stepCount = 0;
        info->defaultNormalizedValue = meterNormalised(kGainChangeMeter.maximumDb);
        info->unitId = 0;
        info->flags = vst3::ParameterInfo::kIsReadOnly;
        return vst3::kResultOk;
    }
    if (info == nullptr || !isParameterIndex(paramIndex))
        return vst3::kInvalidArgument;
    const ParameterInfo& row = kParameters[static_cast<std::size_t>(paramIndex)];
    info->id = row.id;
    copyUtf16(info->title, row.name, 128);
    copyUtf16(info->shortTitle, row.name, 128);
    copyUtf16(info->units, row.label, 128);
    info->stepCount = 0;
    info->defaultNormalizedValue = static_cast<double>(row.defaultValue);
    info->unitId = 0;
    info->flags = vst3::ParameterInfo::kCanAutomate;
    return vst3::kResultOk;
}

vst3::tresult Mellix::getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                            vst3::String128 string) {
    if (string == nullptr || (!isParameterId(id) && id != kMeterId))
        return vst3::kInvalidArgument;
    const ScopedIeeeArithmetic ieee;
    const MusicalText display =
        id == kMeterId ? gainChangeDisplay(static_cast<float>(meterDecibels(valueNormalized)))
                       : musicalDisplay(static_cast<std::int32_t>(id), valueNormalized);
    if (display[0] == '\0')
        return vst3::kResultFalse; // a NaN
    copyUtf16(string, display.data(), 128);
    return vst3::kResultOk;
}

vst3::tresult Mellix::getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                            vst3::ParamValue* valueNormalized) {
    if (valueNormalized == nullptr || !isParameterId(id))
        return vst3::kInvalidArgument;
    const ScopedIeeeArithmetic ieee;
    char ascii[128];
    const auto text = asciiOf(string, ascii, sizeof ascii);
    if (!text)
        return vst3::kResultFalse;
    const auto value = musicalFromText(static_cast<std::int32_t>(id), *text);
    if (!value)
        return vst3::kResultFalse;
    *valueNormalized = static_cast<double>(*value);
    return vst3::kResultOk;
}

// The meter's plain value is its reading in dB.
vst3::ParamValue Mellix::normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value) {
    const ScopedIeeeArithmetic ieee;
    if (id == kMeterId)
        return meterDecibels(value);
    return isParameterId(id) ? heldOrNaN(id, value) : 0.0;
}

vst3::ParamValue Mellix::plainParamToNormalized(vst3::ParamID id, vst3::ParamValue value) {
    const ScopedIeeeArithmetic ieee;
    if (id == kMeterId)
        return meterNormalised(value);
    return isParameterId(id) ? heldOrNaN(id, value) : 0.0;
}

// The meter reads the processor's last reading: component and controller
// are one object.
vst3::ParamValue Mellix::getParamNormalized(vst3::ParamID id) {
    if (id == kMeterId)
        return meterNormalised(processor.gainChangeDb());
    return isParameterId(id) ? shown[id].load(std::memory_order_relaxed) : 0.0;
}

vst3::tresult Mellix::setParamNormalized(vst3::ParamID id, vst3::ParamValue value) {
    if (id == kMeterId)
        return vst3::kResultOk; // read-only: what it shows comes from the audio
    const ScopedIeeeArithmetic ieee;
    const std::optional<double> held =
        isParameterId(id) ? heldToRangeDouble(static_cast<std::int32_t>(id), value) : std::nullopt;
    if (!held)
        return vst3::kInvalidArgument; // a NaN keeps the value shown
    shown[id].store(*held, std::memory_order_relaxed);
    return vst3::kResultOk;
}

// The object owns one reference to its handler. Passing null gives it up, which is how terminate
// uses this method.
vst3::tresult Mellix::setComponentHandler(vst3::IComponentHandler* newHandler) {
    if (newHandler == handler)
        return vst3::kResultOk;
    // The new reference is taken before the old one is dropped, so releasing the old handler
    // cannot destroy a new one that it was keeping alive.
    if (newHandler != nullptr)
        newHandler->addRef();
    if (handler != nullptr)
        handler->release();
    handler = newHandler;
    return vst3::kResultOk;
}

vst3::IPlugView* Mellix::createView(vst3::FIDString) {
    return nullptr; // no editor
}

} // namespace mellix::vst3
