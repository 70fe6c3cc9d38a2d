// libFuzzer target for the VST3 object: one fresh instance per input, driven
// through its three interfaces by a sequence of host calls decoded from the
// input (lifecycle in any order, processing with odd buffers and random
// parameter queues, state streams of every shape, controller requests).
// After every call the observable invariants are checked; any breach aborts,
// and so does any AddressSanitizer or UndefinedBehaviorSanitizer report.
#include "finding_report.h"
#include "guarded_block.h"
#include "value_classes.h"

#include "abi/vst3/edit_controller.h"
#include "formats/vst3/class_info.h"
#include "formats/vst3/factory.h"
#include "hosting/vst3/host_objects.h"
#include "hosting/vst3/memory_stream.h"
#include "model/state_codec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace mellix::fuzz {
namespace {

using namespace mellix::abi::vst3;
using hosting::vst3::MemoryStream;
using hosting::vst3::ParamChanges;

// Bounds the work of one input. The loop in LLVMFuzzerTestOneInput also stops once the bytes run
// out, so short inputs make fewer calls.
constexpr int kMaxCalls = 150;
// Largest frame count process() draws. It sets the size of the four audio blocks allocated on each
// call, at most 4096 * 8 = 32768 bytes apiece for doubles.
constexpr std::int32_t kMaxFrames = 4096;

// A host's component handler that counts the references it hands out.
class Handler final : public IComponentHandler {
  public:
    // Refuses every interface and clears the pointer, so the plug-in has to manage with the plain
    // IComponentHandler it was given.
    tresult MELLIX_VST3_CALL queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 MELLIX_VST3_CALL addRef() override { return static_cast<uint32>(++count); }
    // Only counts and never deletes: the handler is a member of Session and lives exactly as long
    // as it does. A surplus release therefore shows up as a count below 1 instead of freeing
    // anything.
    uint32 MELLIX_VST3_CALL release() override { return static_cast<uint32>(--count); }
    // No host call in this harness gives the plug-in a reason to edit a parameter itself, so each
    // edit callback is a breach. The bodies have no return statement and so depend on finding()
    // not returning.
    tresult MELLIX_VST3_CALL beginEdit(ParamID) override { finding("the plug-in began an edit"); }
    tresult MELLIX_VST3_CALL performEdit(ParamID, ParamValue) override {
        finding("the plug-in performed an edit");
    }
    tresult MELLIX_VST3_CALL endEdit(ParamID) override { finding("the plug-in ended an edit"); }
    tresult MELLIX_VST3_CALL restartComponent(int32) override {
        finding("the plug-in asked for a restart");
    }
    // Starts at 1 for the session's own reference, which is why ~Session expects exactly 1 after
    // terminate.
    int count = 1;
};

// Draws a parameter value that may lie far outside 0..1. Half the draws take a float from
// pickFloat and may multiply it by 1e300: 65536 becomes about 6.6e304, finite as a double but
// beyond float, while 1e20 overflows to infinity. NaN stays NaN, so callers must allow for it.
double pickNormalised(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeFloatingPointInRange(0.0, 1.0);
    case 1:
        return in.PickValueInArray({0.0, 1.0, -0.0, 0.5});
    default:
        return static_cast<double>(pickFloat(in)) * (in.ConsumeBool() ? 1.0 : 1e300);
    }
}

// A NaN fails both comparisons and so counts as outside; -0.0 passes, since it compares equal to
// 0.
bool inUnit(float v) {
    return v >= 0.0f && v <= 1.0f;
}

// Holds one plug-in object through three interface pointers, each owning one reference. step()
// makes one host call and then checks the state; the destructor tears down and checks that the
// references balance. The pointers are raw, so copying a session would release them twice.
class Session {
  public:
    // createInstance gives the first reference and each successful queryInterface adds one, making
    // the three that ~Session releases. Neither initialize nor setComponentHandler is called here,
    // so the first steps may well meet an uninitialised object.
    Session() {
        void* obj = nullptr;
        check(vst3::pluginFactory().createInstance(vst3::kClassId.data(), kIComponentIid.data(),
                                                   &obj) == kResultOk,
              "creation failed");
        component = static_cast<IComponent*>(obj);
        check(component->queryInterface(kIAudioProcessorIid.data(), &obj) == kResultOk,
              "no IAudioProcessor");
        processor = static_cast<IAudioProcessor*>(obj);
        check(component->queryInterface(kIEditControllerIid.data(), &obj) == kResultOk,
              "no IEditController");
        controller = static_cast<IEditController*>(obj);
    }

    // The order matters. terminate comes first because it must make the object drop the component
    // handler, whose count is checked next. Only then are the three references released, the last
    // of which must return 0. The handler member is destroyed after this body, so it is still
    // alive throughout. terminate may already have run in lifecycle(), so the object has to accept
    // it twice.
    ~Session() {
        currentCall = "the final release";
        component->terminate();
        check(handler.count == 1, "the handler's references are not balanced");
        processor->release();
        controller->release();
        check(component->release() == 0, "the object outlived its last reference");
    }

    // Draws one of twelve equally likely numbers; 32-bit processing owns three of them, a quarter
    // of all steps. Each branch sets currentCall before it touches the plug-in, and checkState
    // leaves it alone, so a breach found there is still tied to the step that caused it.
    void step(FuzzedDataProvider& in) {
        switch (in.ConsumeIntegralInRange<int>(0, 11)) {
        case 0:
            lifecycle(in);
            break;
        case 1:
        case 2:
        case 3:
            process<float>(in);
            break;
        case 4:
            process<double>(in);
            break;
        case 5:
            restore(in);
            break;
        case 6:
            save();
            break;
        case 7:
            parameterRequests(in);
            break;
        case 8:
            texts(in);
            break;
        case 9:
            buses(in);
            break;
        case 10:
            interfaces(in);
            break;
        default:
            currentCall = "setComponentHandler";
            // The same handler may be set repeatedly, replaced by null, or set again after
            // terminate. Any reference the object keeps must be given back by the time ~Session
            // counts them.
            check(controller->setComponentHandler(in.ConsumeBool() ? &handler : nullptr) ==
                      kResultOk,
                  "setComponentHandler refused");
            break;
        }
        checkState();
    }

  private:
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    Handler handler;

    // Reads the stored values as a host would, through getState into a fresh stream, and copies
    // the bytes into floats: three values of 4 bytes make the 12 expected. The size is checked
    // before the copy, so a short state can't cause a read past the stream's data.
    ParameterValues savedValues() {
        MemoryStream stream;
        check(component->getState(&stream) == kResultOk, "getState failed");
        check(stream.data().size() == kChunkSize, "getState wrote other than 12 bytes");
        ParameterValues values{};
        std::memcpy(values.data(), stream.data().data(), kChunkSize);
        return values;
    }

    // Stored values come only from queues and restores, both held to 0..1
    // with a NaN keeping the value there was; shown values likewise, or
    // setParamNormalized, which refuses a NaN.
    void checkState() {
        for (float v : savedValues())
            check(inUnit(v), "a stored value left 0..1, or is NaN");
        // Covers the three controls only. Id 3, the meter, is left out, and parameterRequests
        // allows its reading to be NaN.
        for (ParamID id = 0; id < 3; ++id) {
            const double v = controller->getParamNormalized(id);
            check(v >= 0.0 && v <= 1.0, "a shown value left 0..1, or is NaN");
        }
    }

    // Nothing here tracks the current state, so setActive may come before initialize or after
    // terminate, and every call but setupProcessing must still succeed. The flag can be 2, a true
    // value that differs from 1.
    void lifecycle(FuzzedDataProvider& in) {
        const auto flag = static_cast<TBool>(in.ConsumeIntegralInRange<int>(0, 2));
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:
            currentCall = "initialize";
            check(component->initialize(nullptr) == kResultOk, "initialize refused");
            break;
        case 1:
            currentCall = "terminate";
            // Goes through the controller, while initialize goes through the component. Both
            // pointers belong to one object, so either route has to end the same lifecycle.
            check(controller->terminate() == kResultOk, "terminate refused");
            break;
        case 2:
            currentCall = "setActive";
            check(component->setActive(flag) == kResultOk, "setActive refused");
            break;
        case 3:
            currentCall = "setProcessing";
            check(processor->setProcessing(flag) == kResultOk, "setProcessing refused");
            break;
        default: {
            currentCall = "setupProcessing";
            // The modes and sample sizes reach one or more past the defined values, and the block
            // size may be any 32-bit number, negative ones included. Braces fix the order in which
            // the members consume input.
            ProcessSetup setup{in.ConsumeIntegralInRange<int32>(-1, 3),
                               in.ConsumeIntegralInRange<int32>(-1, 2), in.ConsumeIntegral<int32>(),
                               in.ConsumeBool() ? static_cast<double>(pickSampleRate(in))
                                                : in.ConsumeFloatingPoint<double>()};
            // One call in ten passes a null setup. Either answer is accepted, since what counts is
            // that later process() calls hold up after whatever was set.
            const tresult result =
                processor->setupProcessing(in.ConsumeIntegralInRange<int>(0, 9) ? &setup : nullptr);
            check(result == kResultOk || result == kInvalidArgument, "setupProcessing answer");
            break;
        }
        }
    }

    // Fills up to five queues with up to twelve points each. Ids 3 and 0xFFFFFFFF are not among
    // the three controls, and ids may repeat within a block.
    static void addQueues(FuzzedDataProvider& in, ParamChanges& changes, std::int32_t frames) {
        const int queues = in.ConsumeIntegralInRange<int>(0, 5);
        for (int q = 0; q < queues; ++q) {
            const ParamID id = in.PickValueInArray<ParamID>({0, 1, 2, 0, 1, 2, 3, 0xFFFFFFFF});
            const int points = in.ConsumeIntegralInRange<int>(0, 12);
            for (int p = 0; p < points; ++p) {
                // Reaches two or three frames outside the block on purpose: with 64 frames the
                // offsets run from -2 to 66, while the block itself covers 0 to 63. Points are not
                // sorted by offset.
                const int32 offset =
                    in.ConsumeIntegralInRange<int32>(-2, frames > 0 ? frames + 2 : 2);
                // One point in eight goes through addDuplicateQueue, so the plug-in can't rely on
                // a single queue per parameter.
                if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
                    changes.addDuplicateQueue(id, offset, pickNormalised(in));
                else
                    changes.add(id, offset, pickNormalised(in));
            }
        }
    }

    // Builds one block, runs it and sorts the outcome into three cases: refused, accepted without
    // usable output, and written. The first two must leave both output blocks as they were; the
    // third has its samples checked.
    template <typename Sample> void process(FuzzedDataProvider& in) {
        currentCall = sizeof(Sample) == 4 ? "process (32-bit)" : "process (64-bit)";
        const std::int32_t frames = in.ConsumeIntegralInRange<std::int32_t>(-2, kMaxFrames);
        // Negative counts become zero-length blocks, while the plug-in still receives the negative
        // number in numSamples.
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        const std::size_t bytes = n * sizeof(Sample);
        GuardedBlock outL(bytes, {0xFF}), outR(bytes, {0xFF}), inL(bytes, {}), inR(bytes, {});
        // For float samples 1e-300 rounds to zero, giving silence, while 1e20 is finite but
        // overflows when squared (1e40 against a maximum near 3.4e38). A scale above that maximum
        // would make the input infinite and switch off the sample checks through finiteInput.
        const double scale = in.PickValueInArray({1.0, 1e-3, 1e-30, 1e-300, 1e20});
        std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
        bool finiteInput = true;
        for (GuardedBlock* block : {&inL, &inR}) {
            auto* x = reinterpret_cast<Sample*>(block->data());
            for (std::size_t i = 0; i < n; ++i) {
                // A linear congruential step, wrapping modulo 2^32 by the rules of unsigned
                // arithmetic. A whole block thus costs four bytes of input, and the right channel
                // carries on from the left one's last seed, so the two differ.
                seed = seed * 1664525u + 1013904223u;
                // The top 24 bits divided by 2^23, less 1, give -1 up to just under 1. For
                // example, seed 0x80000000 shifts to 8388608 and yields 0.
                x[i] =
                    static_cast<Sample>((static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * scale);
                finiteInput = finiteInput && std::isfinite(x[i]);
            }
            // Must follow the fill, because unchanged() compares against the last snapshot.
            block->snapshot();
        }
        const bool inPlace = in.ConsumeBool();
        Sample* ins[2] = {reinterpret_cast<Sample*>(inPlace ? outL.data() : inL.data()),
                          reinterpret_cast<Sample*>(inPlace ? outR.data() : inR.data())};
        Sample* outs[2] = {reinterpret_cast<Sample*>(outL.data()),
                           reinterpret_cast<Sample*>(outR.data())};
        // For in-place processing the audio moves into the output blocks, and new snapshots are
        // taken so that a refused block is compared with that audio.
        if (inPlace) {
            std::memcpy(outL.data(), inL.data(), bytes);
            std::memcpy(outR.data(), inR.data(), bytes);
            outL.snapshot();
            outR.snapshot();
        }
        AudioBusBuffers inBus{}, outBus{};
        // A 3 drawn on either side turns both counts into 2 below, so 1 and 3 become 2 and 2. The
        // plug-in therefore sees 0, 1 or 2 channels.
        inBus.numChannels = in.PickValueInArray({2, 2, 2, 0, 1, 3});
        outBus.numChannels = in.PickValueInArray({2, 2, 2, 0, 1, 3});
        // The channel count stays as drawn even when the array of channel pointers is null, so the
        // plug-in must test the pointer as well as the count.
        const bool nullIns = in.ConsumeIntegralInRange<int>(0, 9) == 0;
        const bool nullOuts = in.ConsumeIntegralInRange<int>(0, 9) == 0;
        Sample* twoIns[3] = {ins[0], ins[1], nullptr};
        Sample* twoOuts[3] = {outs[0], outs[1], nullptr};
        if (inBus.numChannels == 3 || outBus.numChannels == 3) {
            // A third channel the plug-in must leave alone: it is null.
            inBus.numChannels = outBus.numChannels = 2;
        }
        if constexpr (sizeof(Sample) == 4) {
            inBus.channelBuffers32 = nullIns ? nullptr : twoIns;
            outBus.channelBuffers32 = nullOuts ? nullptr : twoOuts;
        } else {
            inBus.channelBuffers64 = nullIns ? nullptr : twoIns;
            outBus.channelBuffers64 = nullOuts ? nullptr : twoOuts;
        }
        ParamChanges changes;
        addQueues(in, changes, frames);
        ProcessData data{};
        data.processMode = in.ConsumeIntegralInRange<int32>(0, 2);
        data.symbolicSampleSize = sizeof(Sample) == 4 ? kSample32 : kSample64;
        // One block in sixteen names a sample size that is neither 32 nor 64 bit and has to be
        // refused.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
            data.symbolicSampleSize = 5;
        data.numSamples = frames;
        // One block in ten has no input bus, and likewise no output bus; the bus pointer is then
        // null along with the count.
        data.numInputs = in.ConsumeIntegralInRange<int>(0, 9) ? 1 : 0;
        data.numOutputs = in.ConsumeIntegralInRange<int>(0, 9) ? 1 : 0;
        data.inputs = data.numInputs != 0 ? &inBus : nullptr;
        data.outputs = data.numOutputs != 0 ? &outBus : nullptr;
        data.inputParameterChanges = in.ConsumeBool() ? &changes : nullptr;
        const bool validSize =
            data.symbolicSampleSize == kSample32 || data.symbolicSampleSize == kSample64;
        // Points inside the block change the values, so those before the
        // block count as well as those after it.
        const auto valuesBefore = savedValues();
        const tresult result = processor->process(&data);
        // Refusal depends only on the frame count and sample size, whatever the buses hold. Zero
        // frames is a valid block: it must be accepted and write nothing.
        if (frames < 0 || !validSize) {
            check(result == kInvalidArgument, "a bad block was not refused");
            check(outL.unchanged() && outR.unchanged(), "a refused block wrote output");
            return;
        }
        check(result == kResultOk, "a block was refused");
        // Output is expected only with frames, a bus, two channels and a pointer array. Missing
        // input is not part of the condition, so a block with a null input still has its output
        // checked below.
        const bool wrote = n > 0 && data.numOutputs == 1 && outBus.numChannels >= 2 && !nullOuts;
        if (!wrote) {
            check(outL.unchanged() && outR.unchanged(), "output written without a stereo output");
            return;
        }
        // Skipped in place, where the input is the output buffer and is meant to be overwritten.
        if (!inPlace)
            check(inL.unchanged() && inR.unchanged(), "an input buffer was written");
        check(outBus.silenceFlags == 0, "silence flags set for a written block");
        const auto values = savedValues();
        // If a value has left 0..1, the audio is not judged; checkState reports the value itself
        // at the end of the step.
        const bool inRange = inUnit(values[0]) && inUnit(values[1]) && inUnit(values[2]) &&
                             inUnit(valuesBefore[0]) && inUnit(valuesBefore[1]) &&
                             inUnit(valuesBefore[2]);
        for (GuardedBlock* block : {&outL, &outR}) {
            const auto* y = reinterpret_cast<const Sample*>(block->data());
            for (std::size_t i = 0; i < n; ++i) {
                check(!std::isnan(static_cast<double>(y[i])) || !finiteInput || !inRange,
                      "NaN out of a finite input");
                // At scale 1e20 an infinite sample is tolerated, since intermediate products may
                // overflow, but the check above still forbids NaN there.
                if (finiteInput && inRange && scale <= 1.0)
                    check(std::isfinite(y[i]), "a non-finite sample out of a finite input");
            }
        }
    }

    // Streams of every shape: our 12 bytes, VST 2.4 preset headers, short,
    // random, inside a larger blob, read a few bytes at a time.
    void restore(FuzzedDataProvider& in) {
        currentCall = "setState";
        std::vector<unsigned char> bytes;
        // Puts up to eight filler bytes ahead of the state and starts the stream after them, so a
        // restore has to read from the current position and not from the beginning.
        const std::size_t before = in.ConsumeIntegralInRange<std::size_t>(0, 8);
        bytes.resize(before, 0xAB);
        if (in.ConsumeBool()) {
            const unsigned char head[] = {'C', 'c', 'n', 'K', 0, 0, 0,   60,  'F', 'P',
                                          'C', 'h', 0,   0,   0, 1, 'm', 'e', 'l', 'l'};
            // Cuts the header anywhere from 4 to 20 bytes, so the random tail may begin in the
            // middle of a header field.
            bytes.insert(bytes.end(), head, head + in.ConsumeIntegralInRange<int>(4, 20));
        }
        const auto tail = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<int>(0, 200));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        const auto stored = savedValues();
        MemoryStream stream(bytes, static_cast<std::int64_t>(before),
                            in.ConsumeIntegralInRange<std::int32_t>(0, 5));
        // Only target 0 may change the stored values. Both controller restores are fed the same
        // kind of bytes and must leave them alone.
        const int target = in.ConsumeIntegralInRange<int>(0, 2);
        const tresult result = target == 0   ? component->setState(&stream)
                               : target == 1 ? controller->setComponentState(&stream)
                                             : controller->setState(&stream);
        check(result == kResultOk || result == kResultFalse, "setState answer");
        check(stream.seeks() == 0, "a restore seeked");
        check(stream.where() <= static_cast<std::int64_t>(before + 4 + 20 + 36 + 128 + 12 + 200),
              "a restore read past what it needs");
        if (result != kResultOk || target != 0) {
            // Compares bytes rather than floats, so even a change from 0.0 to -0.0 counts as a
            // change.
            const auto after = savedValues();
            check(std::memcmp(after.data(), stored.data(), kChunkSize) == 0,
                  "a refused or controller restore changed the stored values");
        }
    }

    void save() {
        currentCall = "getState";
        MemoryStream controllerState;
        check(controller->getState(&controllerState) == kResultOk, "controller getState");
        // All saved state belongs to the component, so the controller must succeed and write
        // nothing. savedValues() is then called just for its own checks on the component's state.
        check(controllerState.data().empty(), "the controller saved bytes of its own");
        savedValues();
    }

    void parameterRequests(FuzzedDataProvider& in) {
        currentCall = "parameter request";
        const ParamID id = in.PickValueInArray<ParamID>({0, 1, 2, 3, 0xFFFFFFFF, 0x7FFFFFFF});
        const double value = pickNormalised(in);
        const bool known = id < 3; // the three controls; id 3 is the read-only meter
        const bool meter = id == 3;
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: {
            const double before = controller->getParamNormalized(id);
            const tresult result = controller->setParamNormalized(id, value);
            if (meter) {
                // Accepted or refused, it never moves the reading.
                check(result == kResultOk || result == kInvalidArgument,
                      "setParamNormalized answer for the meter");
                check(std::isnan(before) || controller->getParamNormalized(id) == before,
                      "setParamNormalized moved the meter");
                break;
            }
            // Success depends on the id and on NaN, not on range: id 1 with 1e300 must be
            // accepted, and checkState then requires the shown value to lie in 0..1. Id 0x7FFFFFFF
            // with 0.5 must be refused.
            check(result == (known && !std::isnan(value) ? kResultOk : kInvalidArgument),
                  "setParamNormalized answer");
            // A NaN reading is exempt, because it would not compare equal even to itself.
            if (result != kResultOk && !std::isnan(before))
                check(controller->getParamNormalized(id) == before,
                      "a refused setParamNormalized changed the value");
            break;
        }
        case 1: {
            const double plain = controller->normalizedParamToPlain(id, value);
            const double back = controller->plainParamToNormalized(id, plain);
            if (meter) { // the meter's plain value is its reading in dB
                check(std::isnan(value) || (plain >= -90.0 && plain <= 0.0), "meter plain range");
                break;
            }
            check(std::isnan(value) || (plain >= 0.0 && plain <= 1.0), "plain value range");
            // Exact equality is intended: the plain value is already within 0..1, so converting it
            // back must return the same number.
            check(std::isnan(value) || back == plain, "plain and normalised disagree");
            break;
        }
        case 2: {
            abi::vst3::ParameterInfo info{};
            // Valid indexes are 0 to 3; -2, -1 and 4 must be refused.
            const int32 index = in.ConsumeIntegralInRange<int32>(-2, 4);
            const tresult result = controller->getParameterInfo(index, &info);
            check((result == kResultOk) == (index >= 0 && index < 4), "getParameterInfo answer");
            break;
        }
        default:
            check(controller->getParameterCount() == 4,
                  "parameter count: three controls, one meter");
            break;
        }
    }

    void texts(FuzzedDataProvider& in) {
        currentCall = "parameter text";
        const ParamID id = in.PickValueInArray<ParamID>({0, 1, 2, 3});
        String128 text;
        // Fills the text with nonzero units so that a missing terminator shows: the count below
        // would then run past fifteen, up to 128 at most.
        for (char16& c : text)
            c = 0xFFFF;
        if (in.ConsumeBool()) {
            const tresult result = controller->getParamStringByValue(id, pickNormalised(in), text);
            // The three controls and the gain-change meter (id 3) have texts;
            // a NaN value has none.
            check(result != kResultOk || id <= 3, "getParamStringByValue answer");
            if (result == kResultOk) {
                int length = 0;
                while (length < 128 && text[length] != 0)
                    ++length;
                check(length <= 15, "a display longer than fifteen characters");
            }
            return;
        }
        const auto units = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<int>(0, 130));
        // Zeros after the typed units act as the terminator. With all 130 units filled there is
        // none, so the parser must bound its own reading.
        std::vector<char16> typed(130, 0);
        // Turns every byte divisible by three into a digit, so that numbers turn up often: 51
        // becomes '1', while 65 stays 'A'. A zero byte becomes '0', so no typed unit is ever a
        // terminator.
        for (std::size_t i = 0; i < units.size() && i < typed.size(); ++i)
            typed[i] = static_cast<char16>(units[i] % 3 == 0 ? '0' + units[i] % 10 : units[i]);
        // A marker outside 0..1, which shows whether a refused text wrote to the result.
        ParamValue value = -7.0;
        const tresult result = controller->getParamValueByString(id, typed.data(), &value);
        check(result == kResultOk || result == kResultFalse || result == kInvalidArgument,
              "getParamValueByString answer");
        if (result == kResultOk)
            check(value >= 0.0 && value <= 1.0, "a typed value out of 0..1");
        else
            check(value == -7.0, "a refused text wrote a value");
    }

    void buses(FuzzedDataProvider& in) {
        currentCall = "bus request";
        const int32 type = in.ConsumeIntegralInRange<int32>(-1, 2);
        const int32 dir = in.ConsumeIntegralInRange<int32>(-1, 2);
        const int32 index = in.ConsumeIntegralInRange<int32>(-1, 2);
        BusInfo info{};
        // One audio bus exists in each direction, so only index 0 is valid. getBusInfo and
        // activateBus must agree on that.
        const bool valid = type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
        check((component->getBusInfo(type, dir, index, &info) == kResultOk) == valid,
              "getBusInfo answer");
        check((component->activateBus(type, dir, index, 1) == kResultOk) == valid,
              "activateBus answer");
        SpeakerArrangement arrangements[2] = {in.ConsumeIntegral<uint64>(), kStereo};
        const tresult result =
            processor->setBusArrangements(arrangements, in.ConsumeIntegralInRange<int32>(0, 2),
                                          arrangements + 1, in.ConsumeIntegralInRange<int32>(0, 2));
        check(result == kResultTrue || result == kResultFalse, "setBusArrangements answer");
    }

    void interfaces(FuzzedDataProvider& in) {
        currentCall = "queryInterface";
        const Uid known[] = {kFUnknownIid,        kIPluginBaseIid,     kIComponentIid,
                             kIAudioProcessorIid, kIEditControllerIid, kIConnectionPointIid,
                             kIBStreamIid};
        // Half the time one bit of the chosen id is flipped below, giving an id that differs in a
        // single byte. Both answers are allowed; the checks ask only that result and pointer
        // agree.
        Uid iid = known[in.ConsumeIntegralInRange<std::size_t>(0, 6)];
        if (in.ConsumeBool())
            iid.bytes[in.ConsumeIntegralInRange<std::size_t>(0, 15)] ^= 1;
        FUnknown* via = in.PickValueInArray<FUnknown*>({component, processor, controller});
        // Starts as a non-null marker, so a refused query passes only if the plug-in clears the
        // pointer itself.
        void* obj = reinterpret_cast<void*>(1);
        if (via->queryInterface(iid.data(), &obj) == kResultOk) {
            check(obj != nullptr, "a null interface answered");
            // Gives back the reference the query added; otherwise the last release in ~Session
            // would not return 0.
            static_cast<FUnknown*>(obj)->release();
        } else {
            check(obj == nullptr, "a refused query left a pointer");
        }
    }
};

} // namespace
} // namespace mellix::fuzz

// An empty input still creates and destroys one object, with no steps between. currentCall is set
// first because the Session constructor does not set it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mellix::fuzz::currentCall = "creation";
    FuzzedDataProvider in(data, size);
    mellix::fuzz::Session session;
    for (int call = 0; call < mellix::fuzz::kMaxCalls && in.remaining_bytes() > 0; ++call)
        session.step(in);
    return 0;
}
