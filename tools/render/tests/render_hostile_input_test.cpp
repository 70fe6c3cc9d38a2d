// Damaged inputs and inputs an output cannot honour: each is refused with a
// message that says what is wrong and exit status 1, and an existing OUT is
// left as it was; what can be honoured comes out with its own length.
#include "render_test_support.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <sndfile.h>

namespace mellix::render::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Writes `audio` with libsndfile in `format` (major | subtype).
void writeAs(const std::string& path, const Audio& audio, int format) {
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.sampleRate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_* returns from the function it stands in, so this helper has to return void.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Without clipping, libsndfile's conversion to integer PCM wraps values beyond full scale
    // round to the opposite sign.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE); // the material peaks above 1
    ASSERT_EQ(sf_writef_double(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames())),
              static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

// `keep` must not exceed the size of `bytes`, or the end iterator lies past the buffer; the
// callers below derive it from that size.
Bytes cut(const Bytes& bytes, std::size_t keep) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
}

// One command line that has to fail: the options, then input and out. `message` is matched as a
// part of the error text, so a case can give just the words that matter to it.
struct Refused {
    const char* name;
    const char* input; // in the scratch directory
    std::vector<std::string> options;
    const char* out;
    const char* message;
};

// Builds the inputs first, damaging good files by cutting their bytes, then runs each case against
// an OUT that already exists and checks the message, the status and that the directory is
// unchanged.
TEST(RenderHostileInput, DamagedOrUnstorableInputsAreRefused) {
    ScratchDir dir;
    const Audio audio = makeTestAudio(2, 20000, 44100, 21);
    writeWav(dir / "good.wav", audio, false);
    writeAs(dir / "good.aiff", audio, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    writeAs(dir / "good.flac", audio, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const Bytes wav = readBytes(dir / "good.wav");
    // 20000 stereo frames of 4-byte floats are 160000 bytes of audio. The header still declares
    // them after the cut, and 160000 - 1001 leaves the 158999 the expected message names.
    writeBytes(dir / "cut.wav", cut(wav, wav.size() - 1001));
    // The smallest possible loss: the last sample keeps three of its four bytes, so a check
    // counting in whole frames with rounding could miss it.
    writeBytes(dir / "cut-one-byte.wav", cut(wav, wav.size() - 1));
    const Bytes aiff = readBytes(dir / "good.aiff");
    writeBytes(dir / "cut.aiff", cut(aiff, aiff.size() / 2));
    const Bytes flac = readBytes(dir / "good.flac");
    writeBytes(dir / "cut.flac", cut(flac, flac.size() / 2));
    writeWav(dir / "empty.wav", Audio{2, 44100, {}}, false);
    writeAs(dir / "empty.aiff", Audio{1, 48000, {}}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    Audio fast = makeTestAudio(2, 100, 44100, 22);
    // Set after the audio is made, so the samples are ordinary and just the rate in the header is
    // extreme.
    fast.sampleRate = std::numeric_limits<int>::max();
    writeWav(dir / "fast.wav", fast, false);
    Audio bad = makeTestAudio(2, 3000, 44100, 23);
    // Samples are interleaved, so index 2500 of a stereo file is the left sample of frame 1250,
    // the frame the messages name. The same slot is reused for the infinity below.
    bad.samples[2500] = std::nan("");
    writeWav(dir / "nan.wav", bad, false);
    bad.samples[2500] = -std::numeric_limits<double>::infinity();
    writeWav(dir / "inf.wav", bad, true);

    const Refused cases[] = {
        {"no frames, to FLAC", "empty.wav", {}, "out.flac", "empty.wav holds no audio frames"},
        {"no frames, to AIFF", "empty.wav", {}, "out.aiff", "empty.wav holds no audio frames"},
        {"no frames, from AIFF", "empty.aiff", {}, "out.wav", "empty.aiff holds no audio frames"},
        {"WAV cut short",
         "cut.wav",
         {},
         "out.wav",
         "cut.wav is cut short: its header declares 160000 bytes of audio, 158999 follow"},
        {"WAV one byte short", "cut-one-byte.wav", {}, "out.wav", "cut-one-byte.wav is cut short"},
        {"AIFF cut short", "cut.aiff", {}, "out.wav", "cut.aiff is cut short"},
        {"FLAC cut short", "cut.flac", {}, "out.wav", "cannot read"},
        {"rate AIFF cannot store",
         "fast.wav",
         {},
         "out.aiff",
         ".aiff files cannot store a rate of 2147483647 Hz exactly"},
        {"NaN into 16-bit",
         "nan.wav",
         {"--bits", "16"},
         "out.wav",
         "output frame 1250 is NaN or infinite (from the input, or the plug-in), and a 16-bit "
         "file holds only finite samples"},
        {"infinity into FLAC", "inf.wav", {}, "out.flac", "output frame 1250 is NaN or infinite"},
        {"Opus at a rate it does not take",
         "good.wav",
         {},
         "out.opus",
         "at 44100 Hz: Opus takes 8000, 12000, 16000, 24000 or 48000 Hz"},
    };
    const Bytes old{'o', 'l', 'd'};
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / c.out, old);
        // Listed after OUT is written, so that the listing includes it; an equal listing
        // afterwards means the refused run left no partial or temporary file behind.
        const std::vector<std::string> before = dir.entries();
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {dir / c.input, dir / c.out});
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        // A single newline means the whole error is one line, with no second message from a later
        // stage.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(readBytes(dir / c.out), old);
        EXPECT_EQ(dir.entries(), before);
    }
}

// The input is whole when the run starts and is shortened during it, so a check of the header
// against the file size at opening cannot catch this. Blocks of 64 split the 20000 frames into 313
// pieces, which leaves reads still to come when the file shrinks.
TEST(RenderHostileInput, AFileCutShortWhileBeingReadIsRefused) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 20000, 44100, 24), false);
    writeBytes(dir / "out.wav", {'o', 'l', 'd'});
    setenv("MELLIX_FAKE_TRUNCATE", (dir / "in.wav").c_str(), 1);
    const ToolResult r = runTool(
        {"--plugin", fakePlugin("truncates"), "--block", "64", dir / "in.wav", dir / "out.wav"});
    // Cleared before the checks, so that no later run in this process inherits the variable.
    unsetenv("MELLIX_FAKE_TRUNCATE");
    EXPECT_EQ(r.status, 1);
    // The two checks leave out the frame count between them, since how far reading gets before the
    // cut shows is not fixed.
    EXPECT_TRUE(contains(r.err, "in.wav: it ended after ")) << r.err;
    EXPECT_TRUE(contains(r.err, " of its 20000 frames (damaged, or changed while being read)"))
        << r.err;
    EXPECT_EQ(readBytes(dir / "out.wav"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Five lengths, four containers and four sample settings, less FLAC with double, make 75 renders.
// A frame lost or added at the end of a file shows most plainly at these lengths.
TEST(RenderHostileInput, VeryShortInputsKeepTheirLengthInEveryFormat) {
    ScratchDir dir;
    for (std::size_t frames : {1u, 2u, 3u, 4u, 5u}) {
        writeWav(dir / "in.wav", makeTestAudio(2, frames, 44100, 25), false);
        for (const char* out : {"out.aiff", "out.wav", "out.flac", "out.caf"})
            for (const char* bits : {"", "16", "24", "double"}) {
                if (std::string(out) == "out.flac" && std::string(bits) == "double")
                    continue;
                SCOPED_TRACE(std::to_string(frames) + " frames to " + out + " " + bits);
                std::vector<std::string> args{"--quiet", dir / "in.wav", dir / out};
                // An empty string stands for no --bits option at all, which leaves the container's
                // default sample format in place.
                if (*bits != '\0')
                    args.insert(args.begin(), {"--bits", bits});
                const ToolResult r = runTool(args);
                ASSERT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(readAudio(dir / out).frames(), frames);
            }
    }
}

} // namespace
} // namespace mellix::render::test
