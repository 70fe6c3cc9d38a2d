// Float WAV files as every reader takes them: the fmt chunk of a non-PCM
// format with its cbSize field, and a fact chunk, parsed here byte by byte.
// The header is all that changes: the audio is the same bytes as a raw render.
#include "media/float_wav_header.h"
#include "render_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sndfile.h>

namespace mellix::render::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Assembles the value little-endian, low byte first, whatever the host's byte order. There is no
// bounds check: the caller must know that at + 4 bytes exist.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
    // The bytes are promoted to int before the shift and the OR, so the result is cast back to 16
    // bits.
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four characters, so a short chunk name has to carry its trailing space, as "fmt "
// and "PAD " do.
void putId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

struct ParsedChunk {
    std::string id;
    std::size_t at; // of its 8-byte header
    std::uint32_t size;
};

// Every chunk of a RIFF WAVE file, in order; fails the test on a malformed one.
std::vector<ParsedChunk> chunksOf(const Bytes& b) {
    std::vector<ParsedChunk> chunks;
    EXPECT_GE(b.size(), 12u);
    // EXPECT_GE only records a failure and carries on, so this return is what keeps the reads
    // below inside a short buffer.
    if (b.size() < 12)
        return chunks;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    // The RIFF size leaves out its own 8 bytes of id and size, so a 100-byte file must say 92.
    EXPECT_EQ(u32(b, 4), b.size() - 8) << "RIFF size";
    // Starts after the 12 bytes of RIFF, size and WAVE, and goes on while a whole chunk header
    // still fits.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = u32(b, at + 4);
        chunks.push_back(
            {std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4),
             at, size});
        // Chunks start on even offsets, and the pad byte after an odd payload is not counted in
        // its size: a size of 5 advances by 8 + 5 + 1 = 14.
        at += 8 + std::size_t{size} + (size & 1u);
        // A chunk that overruns is reported but stays in the list; the loop then ends because at
        // is past the end.
        EXPECT_LE(at, b.size()) << chunks.back().id << " runs past the end";
    }
    return chunks;
}

// Gives the first match as a copy, so callers may pass the temporary that chunksOf returns and
// keep the result.
std::optional<ParsedChunk> find(const std::vector<ParsedChunk>& chunks, const std::string& id) {
    for (const ParsedChunk& c : chunks)
        if (c.id == id)
            return c;
    return std::nullopt;
}

// Skips the 8-byte header. The chunk must lie wholly inside b, as the iterators are not checked.
Bytes payload(const Bytes& b, const ParsedChunk& c) {
    return Bytes(b.begin() + static_cast<long>(c.at + 8),
                 b.begin() + static_cast<long>(c.at + 8 + c.size));
}

// The header an IEEE float file must have, and its audio bytes.
Bytes checkedFloatAudio(const Bytes& file, int bits, int channels) {
    const std::vector<ParsedChunk> chunks = chunksOf(file);
    const auto fmt = find(chunks, "fmt ");
    const auto fact = find(chunks, "fact");
    const auto data = find(chunks, "data");
    // ASSERT macros need a void function, so a missing chunk is recorded here and an empty result
    // returned, which then also differs from the caller's non-empty audio.
    EXPECT_TRUE(fmt && fact && data);
    if (!fmt || !fact || !data)
        return {};
    EXPECT_LT(fmt->at, data->at);
    EXPECT_LT(fact->at, data->at);
    EXPECT_EQ(fmt->size, 18u);
    // Start of the fmt payload; the field offsets below count from here.
    const std::size_t f = fmt->at + 8;
    EXPECT_EQ(u16(file, f), 3) << "WAVE_FORMAT_IEEE_FLOAT";
    EXPECT_EQ(u16(file, f + 2), channels);
    // Bytes in one frame over all channels: 2 channels of 32 bits give 8, of 64 bits 16.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    EXPECT_EQ(u32(file, f + 8), u32(file, f + 4) * blockAlign) << "bytes per second";
    EXPECT_EQ(u16(file, f + 12), blockAlign);
    EXPECT_EQ(u16(file, f + 14), bits);
    EXPECT_EQ(u16(file, f + 16), 0) << "cbSize";
    EXPECT_EQ(fact->size, 4u);
    // The fact chunk counts frames, not samples or bytes: 4800 data bytes at 8 a frame give 600.
    EXPECT_EQ(u32(file, fact->at + 8), data->size / blockAlign) << "fact's frame count";
    return payload(file, *data);
}

struct RenderedCase {
    const char* name;
    // The value given to --bits, while sampleBits is the width expected in the output.
    const char* bits;
    int sampleBits;
    bool toStandardOutput;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const RenderedCase& c, std::ostream* os) {
    *os << c.name;
}

class FloatWavHeader : public ::testing::TestWithParam<RenderedCase> {};

// Renders the same input twice with the same options, to raw and to WAV, and takes the raw bytes
// as the reference for the WAV's data chunk.
TEST_P(FloatWavHeader, HasCbSizeAndFactAndTheRawRendersAudio) {
    const RenderedCase& c = GetParam();
    ScratchDir dir;
    const std::string in = dir / "in.wav";
    writeWav(in, makeTestAudio(2, 3001, 48000, 5), false);
    const std::vector<std::string> common{"--set", "Mellix=0.7", "--bits", c.bits, "--quiet"};
    auto args = common;
    args.insert(args.end(), {in, dir / "out.raw"});
    ASSERT_EQ(runTool(args).status, 0);
    const Bytes raw = readBytes(dir / "out.raw");
    // Pins the reference itself, so two equally short renders can't pass: 3001 frames of 2 floats
    // are 24008 bytes.
    ASSERT_EQ(raw.size(), 3001u * 2 * static_cast<unsigned>(c.sampleBits / 8));

    args = common;
    Bytes wav;
    if (c.toStandardOutput) {
        args.insert(args.end(), {in, "-"});
        const ToolResult r = runTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        wav.assign(r.out.begin(), r.out.end());
    } else {
        args.insert(args.end(), {in, dir / "out.wav"});
        ASSERT_EQ(runTool(args).status, 0);
        wav = readBytes(dir / "out.wav");
    }
    EXPECT_EQ(checkedFloatAudio(wav, c.sampleBits, 2), raw);
    // With "-" there is no out.wav on disk to open, so only the file cases check the format.
    if (!c.toStandardOutput) {
        EXPECT_EQ(fileFormat(dir / "out.wav"),
                  SF_FORMAT_WAV | (c.sampleBits == 32 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE));
    }
}

// The last argument makes each case's name part of the test name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Renders, FloatWavHeader,
                         ::testing::Values(RenderedCase{"float", "float", 32, false},
                                           RenderedCase{"double", "double", 64, false},
                                           RenderedCase{"float_to_stdout", "float", 32, true},
                                           RenderedCase{"double_to_stdout", "double", 64, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An integer file keeps the plain 16-byte fmt chunk of PCM.
TEST(FloatWavHeader, IntegerFilesKeepThePcmHeader) {
    ScratchDir dir;
    const std::string in = dir / "in.wav";
    writeWav(in, makeTestAudio(2, 1000, 44100, 3), false);
    ASSERT_EQ(runTool({"--bits", "24", "--quiet", in, dir / "out.wav"}).status, 0);
    const Bytes wav = readBytes(dir / "out.wav");
    const auto fmt = find(chunksOf(wav), "fmt ");
    // Stops the test before fmt is dereferenced below.
    ASSERT_TRUE(fmt);
    EXPECT_EQ(fmt->size, 16u);
    EXPECT_EQ(u16(wav, fmt->at + 8), 1);
}

// Headers as other writers lay them out, through the rewrite itself: where
// the room comes from, and what must not be touched.
struct LayoutCase {
    const char* name;
    std::uint16_t tag;
    std::uint32_t fmtBytes;
    bool fact;
    int padBytes; // -1: no PAD chunk
    // The expected return value of extendFloatWavHeader; when false, the file must also stay
    // identical.
    bool changes;
    std::size_t dataShift; // how far the data chunk moves
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class FloatWavLayout : public ::testing::TestWithParam<LayoutCase> {};

// Builds a stereo 32-bit file at 44100 Hz, 8 bytes a frame, with the chunks the case asks for. No
// pad byte is ever added, so padBytes and the audio size must be even.
Bytes layout(const LayoutCase& c, const Bytes& audio) {
    Bytes b;
    putId(b, "RIFF");
    // Holds the place of the RIFF size, which is filled in once the whole length is known.
    put32(b, 0);
    putId(b, "WAVE");
    putId(b, "fmt ");
    put32(b, c.fmtBytes);
    put16(b, c.tag);
    put16(b, 2);
    put32(b, 44100);
    put32(b, 44100 * 8);
    put16(b, 8);
    put16(b, 32);
    if (c.fmtBytes == 18)
        put16(b, 0);
    if (c.fact) {
        putId(b, "fact");
        put32(b, 4);
        put32(b, static_cast<std::uint32_t>(audio.size() / 8));
    }
    if (c.padBytes >= 0) {
        putId(b, "PAD ");
        put32(b, static_cast<std::uint32_t>(c.padBytes));
        b.insert(b.end(), static_cast<std::size_t>(c.padBytes), 0);
    }
    putId(b, "data");
    put32(b, static_cast<std::uint32_t>(audio.size()));
    b.insert(b.end(), audio.begin(), audio.end());
    putId(b, "LIST"); // a chunk after the audio moves with it
    put32(b, 4);
    putId(b, "INFO");
    const auto riff = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
    return b;
}

TEST_P(FloatWavLayout, GainsCbSizeAndFactKeepingTheAudio) {
    const LayoutCase& c = GetParam();
    ScratchDir dir;
    Bytes audio(8 * 600);
    // Neighbouring bytes differ and the pattern repeats only every 256 bytes (11, 48, 85 and so
    // on), so audio shifted by 2 or 14 bytes would not compare equal.
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Bytes before = layout(c, audio);
    const std::string path = dir / "file.wav";
    writeBytes(path, before);

    EXPECT_EQ(extendFloatWavHeader(path), c.changes);
    const Bytes after = readBytes(path);
    if (!c.changes) {
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(checkedFloatAudio(after, 32, 2), audio);
    const auto dataBefore = find(chunksOf(before), "data");
    const auto chunks = chunksOf(after);
    const auto dataAfter = find(chunks, "data");
    ASSERT_TRUE(dataBefore && dataAfter);
    // Measured against the offset in the original layout, so the case states only the shift.
    EXPECT_EQ(dataAfter->at, dataBefore->at + c.dataShift);
    EXPECT_EQ(chunks.back().id, "LIST");
    // A second pass finds nothing to do.
    EXPECT_FALSE(extendFloatWavHeader(path));
}

// The additions are 2 bytes for cbSize and 12 for a fact chunk (8 of header, 4 of count). A PAD of
// 24 covers all 14 and data stays put; with no PAD, data moves by 14, or by 2 if fact is already
// there. A PAD with an empty payload yields nothing, so data moves by 2 there too.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FloatWavLayout,
    ::testing::Values(LayoutCase{"libsndfile_pad", 3, 16, true, 24, true, 0},
                      LayoutCase{"pad_used_up", 3, 16, true, 2, true, 0},
                      LayoutCase{"pad_too_small", 3, 16, true, 0, true, 2},
                      LayoutCase{"no_pad", 3, 16, true, -1, true, 2},
                      LayoutCase{"no_fact_pad_room", 3, 16, false, 24, true, 0},
                      LayoutCase{"no_fact_no_pad", 3, 16, false, -1, true, 14},
                      LayoutCase{"already_extended", 3, 18, true, 22, false, 0},
                      LayoutCase{"pcm", 1, 16, false, 24, false, 0},
                      LayoutCase{"extensible", 0xFFFE, 16, false, 24, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloatWavLayout, LeavesOtherFilesAlone) {
    ScratchDir dir;
    for (const std::string text : {"", "RIFF", "FORM\0\0\0\4AIFF", "RIFF\4\0\0\0WAVEdata"}) {
        SCOPED_TRACE(text);
        const Bytes bytes(text.begin(), text.end());
        writeBytes(dir / "x", bytes);
        EXPECT_FALSE(extendFloatWavHeader(dir / "x"));
        // Compares the contents as well, since a false return alone would not show that the file
        // was left unwritten.
        EXPECT_EQ(readBytes(dir / "x"), bytes);
    }
}

} // namespace
} // namespace mellix::render::test
