/*
 * Drives a plug-in through a fixed series of requests and audio blocks and records every answer as
 * a named list of 64-bit words. Each group of requests works on an instance of its own and appends
 * to one shared list, which is handed over at the end. Floating-point results are kept as bit
 * patterns, so comparing words is an exact comparison. The writer and reader below carry such
 * lists through a text file, where the entry name is the key; names must therefore be unique and
 * free of blanks. Order matters too, as the plug-in keeps some state per process.
 */
#include "golden_script.h"

#include "abi/bytes/byte_order.h"
#include "support/hosts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

namespace mellix::test::golden {
namespace {

// Copies the representation instead of converting the value, so signed zeros and NaN patterns
// survive. A 4-byte value lands in the low half with zeros above: 1.0f gives 0x3f800000.
template <typename T> std::uint64_t bitsOf(T value) {
    static_assert(sizeof(T) <= sizeof(std::uint64_t));
    if constexpr (sizeof(T) == 4) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    } else {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
}

// Entry names joined by a stream: GCC 12's -Wrestrict misfires on chains of
// string concatenation for 32-bit targets.
template <typename... Parts> std::string nameOf(const Parts&... parts) {
    // Numbers appear in plain decimal, so index 2 after "chunk.restore." gives "chunk.restore.2".
    std::ostringstream name;
    (name << ... << parts);
    return name.str();
}

// Widening through a signed type gives the same word whatever the pointer width: -1 becomes
// ffffffffffffffff in 32-bit and 64-bit builds alike.
std::uint64_t word(VstIntPtr value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

// Meant for a single run, since run() moves the collected entries out.
class Script {
  public:
    explicit Script(VstPluginMainProc entry) : entry(entry) {}

    // The sequence is part of the expected results: the process-wide noise counters outlive each
    // instance, so moving or adding a step can change the audio that follows.
    std::vector<Entry> run() {
        record();
        texts();
        parameters();
        chunks();
        identity();
        processing();
        return std::move(entries);
    }

  private:
    // For exact words only; processCase appends its entries itself because they carry a sample
    // kind.
    void add(std::string name, std::vector<std::uint64_t> words) {
        entries.push_back(Entry{std::move(name), Kind::Exact, std::move(words)});
    }

    // A text request into a buffer prefilled with 0xAA: the answer, then every
    // byte of the buffer, so both the text and what it leaves alone count.
    std::vector<std::uint64_t> textAnswer(Instance& fx, VstInt32 opcode, VstInt32 index,
                                          std::size_t size) {
        std::vector<char> buffer(size, static_cast<char>(0xAA));
        std::vector<std::uint64_t> words{word(fx.dispatch(opcode, index, 0, buffer.data()))};
        // Without the cast, a platform with signed char would widen the fill byte to
        // ffffffffffffffaa and disagree with one where char is unsigned.
        for (char c : buffer)
            words.push_back(static_cast<unsigned char>(c));
        return words;
    }

    // Reads the fields straight from the record rather than through the dispatcher. The pointer is
    // used only while fx is alive.
    void record() {
        Instance fx(entry);
        const AEffect* e = fx.effect();
        add("record",
            {word(e->magic), word(e->numPrograms), word(e->numParams), word(e->numInputs),
             word(e->numOutputs), word(e->flags), word(e->initialDelay), word(e->uniqueID),
             word(e->version), bitsOf(e->ioRatio), word(e->realQualities), word(e->offQualities)});
    }

    // Each buffer is four bytes longer than the named limit, so a text that runs slightly over it
    // shows up in the recorded bytes instead of damaging memory.
    void texts() {
        Instance fx(entry);
        // The plug-in has parameters 0 to 2; -1 and 3 record the answer just outside either end.
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            for (VstInt32 index : {-1, 0, 1, 2, 3})
                add(nameOf("text.", opcode, ".", index),
                    textAnswer(fx, opcode, index, kVstMaxParamStrLen + 4));
        for (auto [opcode, size] : std::array<std::pair<VstInt32, std::size_t>, 4>{
                 {{effGetEffectName, kVstMaxEffectNameLen + 4},
                  {effGetVendorString, kVstMaxVendorStrLen + 4},
                  {effGetProductString, kVstMaxProductStrLen + 4},
                  {effGetProgramName, kVstMaxProgNameLen + 4}}})
            add(nameOf("text.", opcode), textAnswer(fx, opcode, 0, size));
        // An array rather than a literal, because the request takes a pointer to writable
        // characters. Reading the name back records how much of it was kept.
        char longName[] = "A program name longer than twenty-four characters";
        fx.dispatch(effSetProgramName, 0, 0, longName);
        add("text.programName.long", textAnswer(fx, effGetProgramName, 0, kVstMaxProgNameLen + 4));
    }

    // Displays and read-back of values a host might send, also odd ones.
    void parameters() {
        Instance fx(entry);
        // The position in this list becomes the entry name and also picks the parameter, so a
        // value inserted in the middle renames and shifts all later ones. New values belong at the
        // end.
        const float values[] = {0.0f,
                                0.5f,
                                1.0f,
                                0.123456f,
                                0.0000001f,
                                0.7f,
                                2.0f / 3,
                                0.999999f,
                                -0.5f,
                                -0.0000001f,
                                1.5f,
                                12.345678f,
                                100.0f,
                                1234567.0f,
                                -123456.0f,
                                1e8f,
                                -1e7f,
                                5e7f,
                                -5e6f,
                                -0.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::denorm_min()};
        for (std::size_t i = 0; i < std::size(values); ++i) {
            // Deals the values out over the three parameters in turn: the NaN at position 20 goes
            // to parameter 2, the infinity after it to parameter 0.
            const VstInt32 index = static_cast<VstInt32>(i % 3);
            fx.setParameter(index, values[i]);
            // The value read back comes first, then the display answer and its buffer, so a
            // failing word number tells which of them differs.
            std::vector<std::uint64_t> words{bitsOf(fx.getParameter(index))};
            const auto display = textAnswer(fx, effGetParamDisplay, index, kVstMaxParamStrLen + 4);
            words.insert(words.end(), display.begin(), display.end());
            add(nameOf("parameter.", i), std::move(words));
        }
        // Indices -1 and 3 are the nearest invalid ones; for automation, a valid index is asked as
        // well for contrast.
        add("parameter.outside",
            {bitsOf(fx.getParameter(-1)), bitsOf(fx.getParameter(3)),
             word(fx.dispatch(effCanBeAutomated, 0)), word(fx.dispatch(effCanBeAutomated, 3))});
    }

    // One word per byte, so a chunk of another length changes the word count, which the comparison
    // checks first.
    std::vector<std::uint64_t> chunkWords(Instance& fx) {
        std::vector<std::uint64_t> words;
        for (unsigned char b : fx.chunk())
            words.push_back(b);
        return words;
    }

    // Builds the bytes in little-endian order on any host: 0.25f becomes 00 00 80 3E.
    static std::vector<unsigned char> chunkOf(float a, float b, float c) {
        std::vector<unsigned char> bytes(12);
        const float values[3] = {a, b, c};
        for (std::size_t v = 0; v < 3; ++v)
            abi::storeLittleEndianFloat(values[v], bytes.data() + 4 * v);
        return bytes;
    }

    // One instance serves all steps, so each restore acts on the state the previous one left. If a
    // restore changed nothing, the earlier values would be recorded again.
    void chunks() {
        constexpr float inf = std::numeric_limits<float>::infinity();
        Instance fx(entry);
        add("chunk.default", chunkWords(fx));
        fx.setParameter(0, 2.0f);
        add("chunk.strength2", chunkWords(fx));
        const std::vector<unsigned char> restores[] = {
            chunkOf(0.25f, 0.5f, 0.75f), chunkOf(-0.5f, 1.5f, 0.3f), chunkOf(inf, -inf, -0.0f),
            chunkOf(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f)};
        for (std::size_t i = 0; i < std::size(restores); ++i) {
            const VstIntPtr answer = fx.restore(restores[i]);
            // Taken after the restore, so the entry shows what the plug-in made of the values,
            // behind its answer to the request.
            auto words = chunkWords(fx);
            words.insert(words.begin(), word(answer));
            add(nameOf("chunk.restore.", i), std::move(words));
        }
    }

    void identity() {
        Instance fx(entry);
        std::vector<std::uint64_t> words{
            word(fx.dispatch(effGetPlugCategory)), word(fx.dispatch(effGetVendorVersion)),
            word(fx.dispatch(effGetVstVersion)), word(fx.dispatch(effGetTailSize))};
        // "PlugAsSend" differs from an earlier text only in its first letter, which records
        // whether case matters; the empty text records the answer to no name at all.
        for (const char* text : {"plugAsChannelInsert", "plugAsSend", "x2in2out", "x1in1out",
                                 "receiveVstMidiEvent", "PlugAsSend", "", "bypass"}) {
            // The request takes writable memory, so each text is copied first.
            std::string copy = text;
            words.push_back(word(fx.dispatch(effCanDo, 0, 0, copy.data())));
        }
        add("identity", std::move(words));
    }

    // --- Audio. Inputs come from integer arithmetic only, so that every
    // platform feeds the plug-in the very same samples.
    enum class Signal { Noise, Full, Steps, Loud, Tiny };

    // With the default of two blocks, state that the plug-in carries from one process call to the
    // next also counts.
    struct AudioCase {
        const char* name;
        bool doublePath;
        float sampleRate;
        float strength, output, dryWet;
        Signal signal;
        int frames = 96; // per block
        int blocks = 2;
    };

    // An xorshift generator on 32 unsigned bits. The state must never start at zero, since it
    // would then stay zero. It advances on each call, even where a held level ignores the number,
    // so all signals use up the sequence at the same rate.
    static double inputSample(Signal signal, std::uint32_t& state, int frame) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Scaling by a power of two is exact and gives values from -1 up to just below 1.
        const double uniform = static_cast<double>(static_cast<std::int32_t>(state)) * 0x1p-31;
        switch (signal) {
        case Signal::Noise:
            return 0.75 * uniform;
        case Signal::Full:
            return uniform;
        case Signal::Steps: // held levels with sudden jumps and full-scale edges
            // Sixteen frames at 1.0, sixteen at -0.5, sixteen of quiet noise, then again from
            // frame 48.
            return (frame / 16) % 3 == 0 ? 1.0 : ((frame / 16) % 3 == 1 ? -0.5 : 0.25 * uniform);
        case Signal::Loud:
            return 4.0 * uniform;
        case Signal::Tiny: // around and below the smallest normal float
            // The smallest normal float is 2^-126, so draws below 2^-6 in size become subnormal
            // once narrowed.
            return uniform * 0x1p-120;
        }
        return 0.0;
    }

    // Sample rate and parameters are set before the effect is switched on, and each case gets a
    // fresh instance.
    template <typename Sample> void processCase(const AudioCase& c) {
        const int kBlocks = c.blocks;
        const int kFrames = c.frames;
        Instance fx(entry);
        fx.dispatch(effSetSampleRate, 0, 0, nullptr, c.sampleRate);
        fx.setParameter(0, c.strength);
        fx.setParameter(1, c.output);
        fx.setParameter(2, c.dryWet);
        fx.dispatch(effMainsChanged, 0, 1);
        // The same seed for every case, so cases with the same signal, block layout and sample
        // type receive identical input.
        std::uint32_t state = 0x9E3779B9u;
        Entry out{
            nameOf("audio.", c.name), c.doublePath ? Kind::DoubleSamples : Kind::FloatSamples, {}};
        for (int block = 0; block < kBlocks; ++block) {
            std::vector<Sample> left(kFrames), right(kFrames);
            for (int i = 0; i < kFrames; ++i) {
                // Left and right draw in turn from one sequence. Filling one channel after the
                // other would change every noise sample.
                left[static_cast<std::size_t>(i)] =
                    static_cast<Sample>(inputSample(c.signal, state, block * kFrames + i));
                // The offset of 7 moves only the steps: the right channel drops to -0.5 at frame
                // 9, the left at frame 16.
                right[static_cast<std::size_t>(i)] =
                    static_cast<Sample>(inputSample(c.signal, state, block * kFrames + i + 7));
            }
            std::vector<Sample> outLeft, outRight;
            fx.process(left, right, outLeft, outRight);
            // Words go block by block, left before right. With 96 frames, word 100 is frame 4 of
            // the right channel in the first block.
            for (Sample v : outLeft)
                out.words.push_back(bitsOf(v));
            for (Sample v : outRight)
                out.words.push_back(bitsOf(v));
        }
        entries.push_back(std::move(out));
    }

    void processing() {
        // Cases run in table order after all other requests, so new ones go at the end to leave
        // the earlier results undisturbed.
        static constexpr AudioCase kCases[] = {
            {"float.s0", false, 44100.0f, 0.0f, 1.0f, 1.0f, Signal::Noise},
            {"float.s0.mix", false, 48000.0f, 0.0f, 0.5f, 0.3f, Signal::Steps},
            {"float.s0.tiny", false, 44100.0f, 0.0f, 1.0f, 1.0f, Signal::Tiny},
            {"double.s0", true, 44100.0f, 0.0f, 1.0f, 1.0f, Signal::Noise},
            {"double.s0.mix", true, 96000.0f, 0.0f, 0.7f, 0.6f, Signal::Loud},
            {"float.s025", false, 44100.0f, 0.25f, 1.0f, 1.0f, Signal::Noise},
            {"float.s05.mix", false, 44100.0f, 0.5f, 0.7f, 0.6f, Signal::Noise},
            {"float.s1", false, 96000.0f, 1.0f, 1.0f, 1.0f, Signal::Noise},
            {"float.s1.steps", false, 44100.0f, 1.0f, 1.0f, 1.0f, Signal::Steps},
            {"float.s05.loud", false, 22050.0f, 0.5f, 1.0f, 1.0f, Signal::Loud},
            {"float.s1.tiny", false, 44100.0f, 1.0f, 1.0f, 1.0f, Signal::Tiny},
            {"double.s05", true, 44100.0f, 0.5f, 1.0f, 1.0f, Signal::Noise},
            {"double.s1.steps", true, 48000.0f, 1.0f, 0.7f, 0.6f, Signal::Steps},
            // Long and loud: enough sines that, with MinGW-w64's sine, a few
            // double samples near frame 3900 differ from Linux in the last bit.
            {"float.s09.long", false, 32000.0f, 0.9f, 0.8f, 0.6f, Signal::Full, 1024},
            {"double.s09.long", true, 32000.0f, 0.9f, 0.8f, 0.6f, Signal::Full, 4096, 1},
        };
        for (const AudioCase& c : kCases) {
            // The same flag picks the entry's kind in processCase, so sample type and kind agree.
            if (c.doublePath)
                processCase<double>(c);
            else
                processCase<float>(c);
        }
    }

    VstPluginMainProc entry;
    std::vector<Entry> entries;
};

} // namespace

std::vector<Entry> runScript(VstPluginMainProc entry) {
    return Script(entry).run();
}

// The heading starts with '#', which read() skips.
void write(std::ostream& out, const std::vector<Entry>& entries) {
    out << "# Results of tests/golden/golden_script.cpp from the Linux build;"
           " regenerate with mellix_render_golden.\n";
    for (const Entry& e : entries) {
        out << e.name;
        for (std::uint64_t w : e.words)
            out << ' ' << std::hex << w << std::dec;
        out << '\n';
    }
}

// A repeated name adds its words to the first list instead of replacing it, which then fails the
// length check. A line with only a name gives an empty list.
std::map<std::string, std::vector<std::uint64_t>> read(std::istream& in) {
    std::map<std::string, std::vector<std::uint64_t>> values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        std::vector<std::uint64_t>& words = values[name];
        std::uint64_t w;
        // Ends at the end of the line or at the first field that is not hexadecimal.
        while (fields >> std::hex >> w)
            words.push_back(w);
    }
    return values;
}

} // namespace mellix::test::golden
