// The renderer's audio is exactly what driving the library directly gives:
// both processing paths, mono and stereo, with and without a tail, for block
// sizes from one frame to more than the whole file; and the output's format
// follows its name and --bits.
#include "render_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace mellix::render::test {
namespace {

// `name` becomes part of the test's name, so it may hold letters and digits but no spaces.
// `tailSeconds` is used twice, as the --tail option and to work out the direct render's extra
// frames.
struct OutputCase {
    const char* name;
    bool doublePrecision;
    int channels;
    double tailSeconds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would print the case as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderOutput : public ::testing::TestWithParam<OutputCase> {};

// Bit patterns, so that -0.0 differs from 0.0 and a NaN equals itself.
template <typename Sample> bool sameBits(double a, double b) {
    // Narrowing to float loses nothing for the rendered side of the float path, whose samples were
    // read from a float file and merely widened to double.
    const auto x = static_cast<Sample>(a), y = static_cast<Sample>(b);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

TEST_P(RenderOutput, EqualsDirectRenderForEveryBlockSize) {
    const OutputCase& c = GetParam();
    ScratchDir dir;
    const std::string in = dir / "in.wav";
    writeWav(in, makeTestAudio(c.channels, 20011, 44100, 7), c.doublePrecision);
    // The direct render takes its input from the file, not from the generated audio, so both sides
    // start from samples already rounded to the file's format.
    const Audio input = readAudio(in);

    DirectRender how;
    how.doublePrecision = c.doublePrecision;
    how.parameters = {{0, 0.8f}, {1, 0.7f}, {2, 0.9f}};
    // Adding 0.5 before the cast rounds to the nearest frame: 0.05 s at 44100 Hz is 2205 frames,
    // even if the product comes out a hair below. One frame more or less would fail the size
    // check.
    how.tailFrames = static_cast<std::size_t>(c.tailSeconds * input.sampleRate + 0.5);
    const std::vector<double> expected = renderDirectly(input, how);

    // One expected render serves all sizes. 20011 is a multiple of neither 7 nor 512, so those
    // leave a short last block, and 65536 exceeds the file even with its tail.
    for (int block : {1, 7, 512, 65536}) {
        SCOPED_TRACE("block " + std::to_string(block));
        const std::string out = dir / ("out" + std::to_string(block) + ".wav");
        std::vector<std::string> args{"--set",   "Mellix=0.8",
                                      "--set",   "Output=0.7",
                                      "--set",   "Dry/Wet=0.9",
                                      "--block", std::to_string(block),
                                      "--tail",  std::to_string(c.tailSeconds),
                                      "--quiet"};
        // --double selects the processing path and --bits the samples in the file. With the first
        // alone, the default float WAV would round the 64-bit results before they are compared.
        if (c.doublePrecision) {
            args.push_back("--double");
            args.push_back("--bits");
            args.push_back("double");
        }
        args.push_back(in);
        args.push_back(out);
        const ToolResult result = runTool(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const Audio rendered = readAudio(out);
        ASSERT_EQ(rendered.channels, 2);
        ASSERT_EQ(rendered.sampleRate, 44100);
        // Equal sizes are asserted before the loop, which indexes both vectors by the expected
        // length.
        ASSERT_EQ(rendered.samples.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool same = c.doublePrecision ? sameBits<double>(rendered.samples[i], expected[i])
                                                : sameBits<float>(rendered.samples[i], expected[i]);
            // Stops at the first difference, where the index is most useful. The output is stereo
            // even from mono, so i / 2 is the frame.
            ASSERT_TRUE(same) << "sample " << i << " (frame " << i / 2 << "): rendered "
                              << rendered.samples[i] << ", direct " << expected[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RenderOutput,
                         ::testing::Values(OutputCase{"FloatStereo", false, 2, 0.0},
                                           OutputCase{"DoubleStereo", true, 2, 0.0},
                                           OutputCase{"FloatMonoWithTail", false, 1, 0.05},
                                           OutputCase{"DoubleMonoWithTail", true, 1, 0.05}),
                         [](const auto& info) { return std::string(info.param.name); });

// An output name with the --bits value and the complete format expected, so a right container with
// wrong samples still fails.
struct FormatCase {
    const char* out;
    const char* bits; // empty: the default
    int format;       // libsndfile's major | subtype
};

TEST(RenderOutputFormat, ExtensionChoosesTheFormatAndBitsTheSamples) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(1, 4000, 44100, 2), false);
    const FormatCase cases[] = {
        {"a.wav", "", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"b.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"c.wav", "24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"d.wav", "32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
        {"e.wav", "double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
        {"f.aiff", "16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"g.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}, // FLAC holds no floats
        {"h.FLAC", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"i.ogg", "", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args{"--quiet", dir / "in.wav", dir / c.out};
        // The option goes in front of the two file names; with an empty string it is left out and
        // the extension alone decides.
        if (*c.bits != '\0')
            args.insert(args.begin(), {"--bits", c.bits});
        const ToolResult r = runTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fileFormat(dir / c.out), c.format);
        EXPECT_EQ(readAudio(dir / c.out).channels, 2); // mono in, the plug-in's two out
    }
}

TEST(RenderOutputFormat, AFileThatDoesNotStateItsLengthRendersWhole) {
    // A FLAC stream whose header leaves the total number of samples at 0
    // ("unknown"), as a streaming encoder writes it.
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 5000, 44100, 6), false);
    ASSERT_EQ(runTool({"--quiet", dir / "in.wav", dir / "full.flac"}).status, 0);
    std::vector<std::uint8_t> flac = readBytes(dir / "full.flac");
    // The 4-byte signature and a 4-byte block header put STREAMINFO at 8, so this guards the fixed
    // offsets patched below.
    ASSERT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
    // STREAMINFO starts at 8; the 36-bit total ends its first 18 bytes.
    flac[8 + 13] &= 0xF0;
    // The low four bits of byte 13 and these four bytes make up the 36. The mask above keeps the
    // upper half of byte 13, which belongs to the sample size.
    std::fill(flac.begin() + 8 + 14, flac.begin() + 8 + 18, 0);
    writeBytes(dir / "streamed.flac", flac);

    const ToolResult r = runTool({"--plot", dir / "p.png", dir / "streamed.flac", dir / "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readAudio(dir / "out.wav").frames(), 5000u);
    // 5000 / 44100 is 0.1134 s. The header now says 0, so the printed duration has to come from
    // the frames actually read.
    EXPECT_NE(r.out.find("duration  0.113 s"), std::string::npos) << r.out;
}

} // namespace
} // namespace mellix::render::test
