// libFuzzer target: one fresh instance per input, driven through its AEffect
// record by a sequence of host requests decoded from the input. After every
// request the instance's invariants are checked; any breach aborts, and so
// does any AddressSanitizer or UndefinedBehaviorSanitizer report.
#include "finding_report.h"
#include "guarded_block.h"
#include "request_shapes.h"
#include "value_classes.h"

#include "abi/bytes/byte_order.h"
#include "dsp/guard_noise.h"
#include "dsp/processor.h"
#include "formats/vst2/mellix_vst2.h"
#include "formats/vst2/plugin_factory.h"
#include "hosting/vst2/host_callback.h"
#include "model/identity.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mellix::fuzz {
namespace {

using vst2::AudioEffect;
using vst2::createEffectInstance;
using vst2::Mellix;

// The chunk size as the interface passes sizes: pointer-sized and signed.
constexpr std::intptr_t kChunkBytes = static_cast<std::intptr_t>(kChunkSize);

// Bounds the work of one input; the loop at the end of the file also stops once the input bytes
// are used up.
constexpr int kMaxRequests = 200;
constexpr std::int32_t kMaxFrames = 4096;
// Input samples up to this size leave the output gain (at most 2.6) room to
// stay finite in either sample type.
constexpr double kInputRange = 1e30;

// The plug-in may call its host only for the version query at creation.
void checkNoHostCalls() {
    check(hosting::vst2::hostLog().otherCalls.load() == 0,
          "the plug-in called its host after creation");
}

// Lets values be compared by bit pattern: a stored NaN then equals itself, and -0.0 differs from
// 0.0, neither of which holds for ==.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The limit expected of a chunk restore, exact to the bit: 1.5 gives 1.0 and -2.0 gives 0.0, while
// NaN and -0.0 fail both comparisons and come back as they are. Rewriting it with min and max
// could change those two cases.
float chunkLimit(float value) {
    if (value < 0.0f)
        return 0.0f;
    if (1.0f < value)
        return 1.0f;
    return value;
}

// False for NaN, since both comparisons fail.
bool inUnitRange(float value) {
    return value >= 0.0f && value <= 1.0f;
}

// One to four bytes that GuardedBlock repeats over its length. If the input has run out the vector
// comes back empty, and GuardedBlock uses its own built-in pattern.
std::vector<unsigned char> fillPattern(FuzzedDataProvider& in) {
    return in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<std::size_t>(1, 4));
}

// A small linear congruential source for block contents, seeded from the
// input, so that long blocks cost a few input bytes only.
class SampleSource {
  public:
    explicit SampleSource(std::uint32_t seed) : state(seed) {}
    // The unsigned state wraps by design. Its top 24 bits, 0 to 16777215, are divided by 2^23 and
    // shifted down by 1: 0 gives -1.0, 8388608 gives 0.0, and the largest stays just below 1.0.
    double unit() { // [-1, 1)
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }

  private:
    std::uint32_t state;
};

// The expected state of what the host can observe, kept beside the instance.
struct Shadow {
    // Starts at the defaults because the Session constructor already compares them with the new
    // instance. Later it holds raw values: setParameter may leave 7.0 or NaN here, and just a
    // chunk restore limits them.
    std::array<float, kNumParameters> parameters{
        kParameters[0].defaultValue, kParameters[1].defaultValue, kParameters[2].defaultValue};
    std::string programName = kDefaultProgramName;
};

// Owns one instance from creation until effClose. Each request is made on the instance, and its
// expected effect is applied to the shadow; checkInvariants then compares the two. A null fx means
// the instance has been closed, after which neither fx nor plugin may be used.
class Session {
  public:
    Session() {
        AudioEffect* created = createEffectInstance(hosting::vst2::hostCallback);
        check(created != nullptr, "creation failed");
        fx = created->getAeffect();
        // The record holds its object as an untyped pointer, so it is first cast to the
        // AudioEffect base and then tested for being a Mellix. The pointer is kept to reach the
        // model's internal state.
        plugin = dynamic_cast<Mellix*>(static_cast<AudioEffect*>(fx->object));
        check(plugin != nullptr, "the record's object is not a Mellix");
        // A byte copy of the record as creation left it, which checkInvariants compares after
        // later requests.
        std::memcpy(&record, fx, sizeof record);
        checkInvariants();
    }

    // Closes the instance if no request in the sequence did. After an effClose made by dispatch fx
    // is null, which prevents a second close.
    ~Session() {
        if (fx != nullptr) {
            currentCall = "the final effClose";
            check(fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f) == 1, "effClose answer");
            checkNoHostCalls();
        }
    }

    // One request; false once the instance is gone.
    bool step(FuzzedDataProvider& in) {
        // Values 5 to 9 all go to dispatch, so about half the steps are dispatcher requests. The
        // accumulating call is made for one in eight of the float processing steps.
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
            setParameter(in);
            break;
        case 1:
            getParameter(in);
            break;
        case 2:
            process<float>(in, in.ConsumeIntegralInRange<int>(0, 7) == 0);
            break;
        case 3:
            process<double>(in, false);
            break;
        case 4:
            restoreChunk(in, effSetChunk, in.ConsumeIntegral<std::int32_t>());
            break;
        default:
            // dispatch returns false when it has closed the instance. The invariant check below
            // must then be skipped, because it reads through fx and plugin.
            if (!dispatch(in))
                return false;
            break;
        }
        checkInvariants();
        return true;
    }

  private:
    AEffect* fx = nullptr;
    Mellix* plugin = nullptr;
    AEffect record{};
    Shadow shadow;

    // Needs a live instance. It runs after creation and after each request that leaves the
    // instance open, so a breach is reported against the call named in currentCall.
    void checkInvariants() {
        checkNoHostCalls();
        check(std::memcmp(&record, fx, sizeof record) == 0, "the AEffect record changed");
        const dsp::ProcessorState& state = plugin->model().state();
        for (const auto* chain : {&state.left, &state.right}) {
            for (const dsp::GainStage& stage : *chain) {
                // A NaN gain fails this test too, as it satisfies neither comparison.
                check(stage.gain >= 0.0 && stage.gain <= 1.0, "a stage gain left [0, 1]");
                check(std::isfinite(stage.lastSample), "a stage remembered a non-finite sample");
            }
        }
        check(state.ditherState != 0, "the dither state fell to zero");
        // Reads back all parameters, not just the one last set, so a write that landed in a
        // neighbouring slot or came from a bad index shows up at once.
        for (VstInt32 i = 0; i < kNumParameters; ++i)
            check(bitsOf(fx->getParameter(fx, i)) ==
                      bitsOf(shadow.parameters[static_cast<std::size_t>(i)]),
                  "a parameter is not what was last stored");
        // The counters come from free functions, not from the instance, so they are not tied to
        // one Session. The period itself is an allowed value.
        for (dsp::NoiseCounterPair* pair : {&dsp::floatPathCounters(), &dsp::doublePathCounters()})
            for (std::int32_t c : {pair->left.load(), pair->right.load()})
                check(c >= 0 && c <= dsp::kCounterPeriod, "a noise counter left its range");
    }

    // The shadow takes the value unlimited, so 1.5 or a NaN must read back with the same bits. For
    // a bad index the shadow stays as it was, and checkInvariants then requires that no parameter
    // moved.
    void setParameter(FuzzedDataProvider& in) {
        currentCall = "setParameter";
        const VstInt32 index = pickIndex(in);
        const float value = pickFloat(in);
        fx->setParameter(fx, index, value);
        if (isParameterIndex(index))
            shadow.parameters[static_cast<std::size_t>(index)] = value;
    }

    // A good index needs no check here, since checkInvariants compares every parameter right
    // afterwards. For a bad one the bit test demands +0.0; -0.0 would fail.
    void getParameter(FuzzedDataProvider& in) {
        currentCall = "getParameter";
        const VstInt32 index = pickIndex(in);
        const float value = fx->getParameter(fx, index);
        if (!isParameterIndex(index))
            check(bitsOf(value) == 0, "getParameter of a bad index is not 0.0");
    }

    // Asks the shadow, because parameters set directly may lie outside 0..1, and finite output is
    // not demanded of processing then.
    bool parametersInRange() const {
        for (float p : shadow.parameters)
            if (!inUnitRange(p))
                return false;
        return true;
    }

    // Fills one channel; answers whether every sample is finite and in range.
    template <typename Sample> bool fillChannel(FuzzedDataProvider& in, Sample* x, std::int32_t n) {
        // Seed, kind, amplitude and rate are drawn whatever the kind, and most kinds then need no
        // more input. Kind 6 draws for each sample, and kind 7 for each bad sample.
        SampleSource source(in.ConsumeIntegral<std::uint32_t>());
        const int kind = in.ConsumeIntegralInRange<int>(0, 7);
        const double amplitude = in.PickValueInArray({1.0, 0.5, 1e-3, 1e-20, 1e-38, 1e-300, 1e6});
        const double rate = in.ConsumeFloatingPointInRange(0.0, 3.2);
        double decay = 1.0;
        for (std::int32_t i = 0; i < n; ++i) {
            double v = 0.0;
            switch (kind) {
            case 0: // silence
                break;
            case 1: // a tone
                v = amplitude * std::sin(rate * i);
                break;
            case 2: // noise
                v = amplitude * source.unit();
                break;
            case 3: // a decaying tail into the subnormals
                v = decay * source.unit();
                // 0.7 to the power i falls below the smallest normal float, about 1.2e-38, near i
                // = 245, and below the smallest normal double, about 2.2e-308, near i = 1986, so
                // the double case needs a long block.
                decay *= 0.7;
                break;
            case 4: // an impulse
                v = i == 0 ? amplitude : 0.0;
                break;
            case 5: // full-scale square wave
                v = (i / 16) % 2 == 0 ? 1.0 : -1.0;
                break;
            case 6: // any float at all
                v = static_cast<double>(pickFloat(in));
                break;
            default: // a tone with bad samples sprinkled in
                v = std::sin(rate * i);
                // unit() is spread over [-1, 1), so about one sample in twenty is replaced.
                if (source.unit() > 0.9)
                    v = in.PickValueInArray({std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300});
                break;
            }
            x[i] = static_cast<Sample>(v);
        }
        // Tests the stored samples rather than v, since conversion can change them: 1e-300 becomes
        // 0 as a float. The negated comparison also turns NaN into out of range.
        bool inRange = true;
        for (std::int32_t i = 0; i < n; ++i)
            if (!(std::fabs(static_cast<double>(x[i])) <= kInputRange))
                inRange = false;
        return inRange;
    }

    // Builds four separate channel blocks, picks how the pointers are laid out, makes the call,
    // and then checks which blocks may have changed. The pointer layout and the frame count are
    // both allowed to be ones the plug-in must decline.
    template <typename Sample> void process(FuzzedDataProvider& in, bool accumulating) {
        currentCall = accumulating          ? "process"
                      : sizeof(Sample) == 4 ? "processReplacing"
                                            : "processDoubleReplacing";
        const std::int32_t frames = pickFrames(in, kMaxFrames);
        // A negative count is passed to the plug-in unchanged, but its blocks have no bytes, so
        // touching even one sample is reported.
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        const std::size_t bytes = n * sizeof(Sample);
        std::array<std::unique_ptr<GuardedBlock>, 4> blocks; // in L, in R, out L, out R
        for (auto& block : blocks)
            block = std::make_unique<GuardedBlock>(bytes, fillPattern(in));
        auto channel = [&](std::size_t i) { return reinterpret_cast<Sample*>(blocks[i]->data()); };

        // In the loop fillChannel stands to the left of &&, so the second channel is filled even
        // when the first was out of range.
        bool inputsInRange = true;
        for (std::size_t c = 0; c < 2; ++c)
            inputsInRange =
                fillChannel(in, channel(c), static_cast<std::int32_t>(n)) && inputsInRange;
        // The filled inputs become the new reference here; without this they would count as
        // changed before the call was made. For the output blocks it keeps the pattern they
        // already hold.
        for (auto& block : blocks)
            block->snapshot();

        Sample* inputs[2] = {channel(0), channel(1)};
        Sample* outputs[2] = {channel(2), channel(3)};
        Sample** inArg = inputs;
        Sample** outArg = outputs;
        const int layout = in.ConsumeIntegralInRange<int>(0, 7);
        bool complete = true; // every channel pointer given
        switch (layout) {
        case 0:
            inArg = nullptr;
            complete = false;
            break;
        case 1:
            outArg = nullptr;
            complete = false;
            break;
        case 2:
            (in.ConsumeBool() ? inputs : outputs)[in.ConsumeIntegralInRange<int>(0, 1)] = nullptr;
            complete = false;
            break;
        case 3:
        case 4: // in place
            outArg = inputs;
            break;
        case 5: // in place, channels crossed
            // Each output pointer names the opposite input block, so a left sample written too
            // early would overwrite a right sample not yet read. Blocks 2 and 3 are not handed
            // over.
            outputs[0] = inputs[1];
            outputs[1] = inputs[0];
            break;
        default:
            break;
        }
        const bool inPlace = outArg == inputs || layout == 5;

        // The branch must be chosen at compile time: a float** does not convert to a double**, so
        // the unused call would not compile.
        if constexpr (sizeof(Sample) == sizeof(float)) {
            if (accumulating)
                fx->process(fx, inArg, outArg, frames);
            else
                fx->processReplacing(fx, inArg, outArg, frames);
        } else {
            fx->processDoubleReplacing(fx, inArg, outArg, frames);
        }

        // The accumulating call is expected to do nothing, as is one with a missing pointer or
        // without frames. All four blocks are compared, including any that were not handed over.
        if (accumulating || !complete || frames <= 0) {
            for (const auto& block : blocks)
                check(block->unchanged(), "a processing call that does nothing wrote audio");
            return;
        }
        // In place the input blocks are meant to change, so the two spare output blocks are
        // checked; otherwise the inputs must be left as they were.
        if (inPlace)
            check(blocks[2]->unchanged() && blocks[3]->unchanged(), "processing in place wrote "
                                                                    "elsewhere");
        else
            check(blocks[0]->unchanged() && blocks[1]->unchanged(), "processing wrote its input");
        // Finite output is demanded only if both the samples and the parameters were in range.
        // Reading through outArg finds the result in every layout that gets this far.
        if (inputsInRange && parametersInRange()) {
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < n; ++i)
                    check(std::isfinite(outArg[c][i]), "non-finite output from finite input");
        }
    }

    // A chunk restore: random bytes or three chosen floats, in a block of
    // exactly the declared size (none at all when that size is not positive).
    void restoreChunk(FuzzedDataProvider& in, VstInt32 opcode, VstInt32 index) {
        // dispatch may already have named the call by opcode; this replaces it, so findings from
        // either route carry the same name.
        currentCall = "effSetChunk";
        std::intptr_t declared = 0;
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
        case 1:
            declared = kChunkBytes;
            break;
        case 2:
            declared = in.ConsumeIntegralInRange<std::intptr_t>(0, 64);
            break;
        case 3:
            declared = in.ConsumeIntegralInRange<std::intptr_t>(-16, 0);
            break;
        case 4:
            // These are declared sizes at the edges: the lowest 32-bit value, -1, sizes far longer
            // than a chunk, and one byte short of a chunk.
            declared = in.PickValueInArray<std::intptr_t>(
                {std::numeric_limits<std::int32_t>::min(), -1, 4096, 65536, kChunkBytes - 1});
            break;
        default:
            declared = in.ConsumeIntegralInRange<std::intptr_t>(13, 4096);
            break;
        }
        // The declared size goes to the plug-in as it is, even when negative; the block then has
        // no bytes, so reading it at all is reported.
        const std::size_t size = declared > 0 ? static_cast<std::size_t>(declared) : 0;
        GuardedBlock block(size, fillPattern(in));
        std::array<float, 3> values{};
        // Writes three chosen floats at offsets 0, 4 and 8, hence the need for 12 bytes; bytes
        // after them keep the pattern. The snapshot makes the result the reference for the
        // unchanged check.
        if (size >= 12 && in.ConsumeBool()) {
            for (std::size_t i = 0; i < 3; ++i) {
                values[i] = pickFloat(in);
                abi::storeLittleEndianFloat(values[i], block.data() + 4 * i);
            }
            block.snapshot();
        }
        const bool nullBlock = in.ConsumeIntegralInRange<int>(0, 7) == 0;
        const VstIntPtr answer =
            fx->dispatcher(fx, opcode, index, declared, nullBlock ? nullptr : block.data(), 0.0f);
        check(answer == 0, "effSetChunk did not answer 0");
        check(block.unchanged(), "effSetChunk wrote into the host's block");
        // A restore counts when the pointer is given and at least a whole chunk is declared; extra
        // bytes are ignored. Values are read back from the block, so random bytes are covered too.
        // With 64 bytes starting 1.5, -2.0, 0.25 the shadow becomes 1.0, 0.0, 0.25, while 11 bytes
        // leave it alone.
        if (!nullBlock && declared >= kChunkBytes) {
            for (std::size_t i = 0; i < 3; ++i)
                shadow.parameters[i] = chunkLimit(abi::loadLittleEndianFloat(block.data() + 4 * i));
        }
    }

    std::string inputText(FuzzedDataProvider& in, VstInt32 opcode, bool& terminated) {
        terminated = true;
        // Besides the known names come near misses, such as a shortened, a lengthened and a
        // capitalised one, which expose a comparison that ignores case or matches a prefix.
        if (opcode == effCanDo && in.ConsumeBool())
            return in.PickValueInArray<std::string>({"plugAsChannelInsert", "plugAsSend",
                                                     "x2in2out", "receiveVstMidiEvent", "x2in2ou",
                                                     "X2in2out", "x2in2outx", ""});
        std::string text;
        const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 40);
        // Characters start at 1, so the text holds no zero inside and its length agrees with what
        // the plug-in finds by looking for the end.
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>(in.ConsumeIntegralInRange<int>(1, 255)));
        // A program name may fill its 24 characters without a terminating zero.
        if (opcode == effSetProgramName && text.size() >= kVstMaxProgNameLen && in.ConsumeBool()) {
            // Cut to exactly the limit and marked as unterminated: the block then ends with the
            // last character, and a read that looks for a zero beyond it is reported.
            text.resize(kVstMaxProgNameLen);
            terminated = false;
        }
        return text;
    }

    // Whether a served text request may fill the host's buffer.
    static bool writesText(VstInt32 opcode, VstInt32 index) {
        switch (opcode) {
        case effGetProgramName:
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
            return true;
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
            // For a bad index the buffer must stay untouched, which dispatch checks on its other
            // branch.
            return isParameterIndex(index);
        default:
            return false;
        }
    }

    // Call it only when writesText is true: the label and name cases index kParameters without a
    // check of their own. The program name pointer lasts until the shadow's name changes.
    static const char* expectedText(VstInt32 opcode, VstInt32 index, const Shadow& shadow) {
        switch (opcode) {
        case effGetProgramName:
            return shadow.programName.c_str();
        case effGetEffectName:
            return kEffectName;
        case effGetVendorString:
            return kVendorString;
        case effGetProductString:
            return kProductString;
        case effGetParamLabel:
            return kParameters[static_cast<std::size_t>(index)].label;
        case effGetParamName:
            return kParameters[static_cast<std::size_t>(index)].name;
        default:
            return nullptr; // the display: any text within the limit
        }
    }

    // The listed opcodes may answer something other than zero. Everything else, including opcodes
    // outside the interface's range, must answer 0.
    static bool answersZero(VstInt32 opcode) {
        switch (opcode) {
        case effClose:
        case effGetChunk:
        case effCanBeAutomated:
        case effGetPlugCategory:
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
        case effGetVendorVersion:
        case effCanDo:
        case effGetVstVersion:
            return false;
        default:
            return true;
        }
    }

    // Draws an opcode and its arguments, builds memory of the shape that opcode expects, makes the
    // call, then checks the answer and which blocks were written. Returns false only after
    // effClose.
    bool dispatch(FuzzedDataProvider& in) {
        VstInt32 opcode = in.ConsumeIntegralInRange<VstInt32>(0, 80);
        if (in.ConsumeIntegralInRange<int>(0, 31) == 0)
            opcode = in.PickValueInArray<VstInt32>({-1, 81, 255, 1000, INT32_MIN, INT32_MAX});
        const VstInt32 index = pickIndex(in);
        VstIntPtr value = pickValue(in);
        float opt = opcode == effSetSampleRate || opcode == effSetBlockSizeAndSampleRate
                        ? pickSampleRate(in)
                        : pickFloat(in);
        const bool nullPointer = in.ConsumeIntegralInRange<int>(0, 4) == 0;
        // Static because currentCall still points here after dispatch returns, while
        // checkInvariants runs. The longest text, with -2147483648, takes 29 characters and its
        // zero.
        static char requestName[32];
        std::snprintf(requestName, sizeof requestName, "dispatcher opcode %d", opcode);
        currentCall = requestName;

        if (opcode == effClose) {
            check(fx->dispatcher(fx, effClose, index, value, nullPointer ? nullptr : &value, opt) ==
                      1,
                  "effClose answer");
            // Checked directly, as the full invariant check needs an instance. Clearing fx
            // afterwards tells the destructor there is nothing left to close.
            checkNoHostCalls();
            fx = nullptr;
            return false;
        }
        const Shape shape = shapeOf(opcode);
        // A chunk's value must agree with the size of its block, so restoreChunk draws both and
        // the value drawn above is dropped. With a null pointer the request goes on through the
        // general path.
        if (shape.kind == Argument::Chunk && !nullPointer) {
            restoreChunk(in, opcode, index);
            return true;
        }

        std::vector<std::unique_ptr<GuardedBlock>> extra; // blocks the argument points to
        std::unique_ptr<GuardedBlock> block;
        bool terminated = true;
        std::string text;
        switch (shape.kind) {
        case Argument::InputText: {
            text = inputText(in, opcode, terminated);
            // The block is exactly as long as the text, plus one byte if terminated; the zero fill
            // supplies that terminator. An empty text still gets its one zero byte.
            block = std::make_unique<GuardedBlock>(text.size() + (terminated ? 1 : 0),
                                                   std::vector<unsigned char>{0});
            std::memcpy(block->data(), text.data(), text.size());
            block->snapshot();
            break;
        }
        case Argument::OutputText: // the limit in characters, then the zero
            block = std::make_unique<GuardedBlock>(shape.size + 1, fillPattern(in));
            break;
        case Argument::Slot:
        case Argument::Record:
        case Argument::Chunk:
            block = std::make_unique<GuardedBlock>(shape.size, fillPattern(in));
            break;
        case Argument::Events: {
            const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 4);
            // Room for the count and a reserved field, each taking a pointer's width with padding,
            // then at least two event slots as the record declares. With 8-byte pointers, 3 events
            // take 16 + 24 = 40 bytes and none take 32.
            const std::size_t header = 2 * kPointer;
            block = std::make_unique<GuardedBlock>(header + (count < 2 ? 2 : count) * kPointer,
                                                   std::vector<unsigned char>{0});
            const auto numEvents = static_cast<std::int32_t>(count);
            std::memcpy(block->data(), &numEvents, sizeof numEvents);
            for (std::size_t i = 0; i < count; ++i) {
                extra.push_back(std::make_unique<GuardedBlock>(kEventSize, fillPattern(in)));
                // Sets the event's first two 32-bit fields; the second gives its size without
                // these 8 bytes.
                const std::int32_t head[2] = {in.PickValueInArray({1, 6, 0, -1}),
                                              static_cast<std::int32_t>(kEventSize - 8)};
                std::memcpy(extra.back()->data(), head, sizeof head);
                extra.back()->snapshot();
                // The address stays good while extra grows: the vector moves its unique_ptrs, not
                // the blocks they own.
                void* event = extra.back()->data();
                std::memcpy(block->data() + header + i * kPointer, &event, kPointer);
            }
            block->snapshot();
            break;
        }
        }
        // Requests whose value is a pointer too get a block of their own there.
        if (!nullPointer && opcode == effSetSpeakerArrangement) {
            // Replaces the random value with a real address, so that a plug-in reading it finds a
            // whole record. Being in extra, the block must come back unchanged.
            extra.push_back(
                std::make_unique<GuardedBlock>(kSpeakerArrangementSize, fillPattern(in)));
            value = reinterpret_cast<VstIntPtr>(extra.back()->data());
        }
        if (!nullPointer && opcode == effGetSpeakerArrangement) {
            extra.push_back(std::make_unique<GuardedBlock>(kPointer, fillPattern(in)));
            value = reinterpret_cast<VstIntPtr>(extra.back()->data());
        }

        void* ptr = nullPointer ? nullptr : block->data();
        const VstIntPtr answer = fx->dispatcher(fx, opcode, index, value, ptr, opt);

        for (const auto& e : extra)
            check(e->unchanged(), "a request wrote into a record it was only handed");
        if (answersZero(opcode))
            check(answer == 0, "a request the plug-in does not serve answered non-zero");

        // Mirrors the plug-in's cut: a 40-character text leaves its first kVstMaxProgNameLen
        // characters. A null pointer leaves the name alone.
        if (opcode == effSetProgramName && ptr != nullptr)
            shadow.programName = text.substr(0, kVstMaxProgNameLen);

        if (shape.kind == Argument::OutputText && ptr != nullptr && writesText(opcode, index)) {
            const auto* bytes = reinterpret_cast<const char*>(block->data());
            const std::size_t limit = shape.size;
            // Must come before strlen, which relies on this zero to stop inside the block. The
            // loop below then wants zeros from the text's end to the limit: with a limit of 24, a
            // 6-character text needs bytes 6 to 24 clear.
            check(bytes[limit] == '\0', "a text answer lacks its zero at the limit");
            const std::size_t length = std::strlen(bytes);
            for (std::size_t i = length; i <= limit; ++i)
                check(bytes[i] == '\0', "a text answer left stale bytes after its end");
            if (const char* expected = expectedText(opcode, index, shadow))
                check(std::strcmp(bytes, expected) == 0, "a text answer has the wrong text");
        } else if (opcode == effGetChunk && ptr != nullptr) {
            checkChunk(block->data(), answer);
        } else if (ptr != nullptr) {
            // Covers input texts and records, and also text requests whose index is bad.
            check(block->unchanged(), "a request wrote into a buffer it does not fill");
        }

        switch (opcode) {
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
            check(answer == (ptr != nullptr ? 1 : 0), "identity text answer");
            break;
        case effCanDo:
            // A given text must answer 1 for the three known names and -1 for anything else, the
            // empty text included.
            if (ptr == nullptr)
                check(answer == 0, "canDo without a text");
            else if (terminated)
                check(answer == (text == "plugAsChannelInsert" || text == "plugAsSend" ||
                                         text == "x2in2out"
                                     ? 1
                                     : -1),
                      "canDo answer");
            break;
        case effGetVendorVersion:
            check(answer == kVendorVersion, "vendor version");
            break;
        case effGetPlugCategory:
            check(answer == kPlugCategEffect, "category");
            break;
        case effGetVstVersion:
            check(answer == kVstVersion, "interface version");
            break;
        default:
            break;
        }
        return true;
    }

    // The block effGetChunk hands out: 12 bytes, the stored values bit for bit.
    void checkChunk(const unsigned char* slot, VstIntPtr answer) {
        check(answer == kChunkBytes, "effGetChunk did not answer 12");
        const unsigned char* data = nullptr;
        // The slot is plain bytes, so the pointer is copied out rather than read through a cast.
        // The block it names belongs to the plug-in and is only read here.
        std::memcpy(&data, slot, sizeof data);
        check(data != nullptr, "effGetChunk stored no block");
        // Compares raw bits, so a parameter set to 1.5 or NaN must appear in the chunk unlimited;
        // limiting belongs to the restore. 1.5 is 0x3FC00000, stored as 00 00 C0 3F.
        for (std::size_t i = 0; i < 3; ++i)
            check(abi::loadLittleEndian<std::uint32_t>(data + 4 * i) ==
                      bitsOf(shadow.parameters[i]),
                  "the chunk differs from the parameters");
    }
};

} // namespace
} // namespace mellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Set before the Session exists, so that a failure in its constructor is named correctly and
    // not after the previous input's last call.
    mellix::fuzz::currentCall = "creation";
    FuzzedDataProvider in(data, size);
    mellix::fuzz::Session session;
    // Ends at the request limit, when the input is used up, or once the instance is closed. In the
    // first two cases the Session destructor makes the final effClose on return.
    for (int i = 0; i < mellix::fuzz::kMaxRequests && in.remaining_bytes() > 0; ++i)
        if (!session.step(in))
            break;
    return 0;
}
