// What the renderer tells: --info gives the plug-in's own answers, the demo
// writes its files deterministically, plots come out as PNG or SVG.
#include "model/version.h"
#include "render_test_support.h"
#include "support/hosts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace mellix::render::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Concatenation by appending (GCC 12 misreports chains of + on temporaries).
std::string join(std::initializer_list<std::string_view> parts) {
    // The views may point into temporaries such as a std::to_string result. Those live until the
    // end of the caller's full expression, and by then out owns a copy of the text.
    std::string out;
    for (std::string_view p : parts)
        out += p;
    return out;
}

TEST(RenderReport, VersionIsTheProjectVersion) {
    const ToolResult r = runTool({"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so an extra line or a missing newline fails too.
    EXPECT_EQ(r.out, join({"mellix-render ", mellix::kVersionString, "\n"}));
}

TEST(RenderReport, InfoShowsThePluginsRealAnswers) {
    const ToolResult r = runTool({"--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& info = r.out;

    // The plug-in is loaded here a second time and asked directly, so the expected texts follow
    // the plug-in and are not fixed in the test. The library is declared before the instance
    // because locals are destroyed in reverse order, and the code must stay loaded until the
    // instance is gone.
    mellix::test::Vst2Module library(mellix::test::pluginPath());
    mellix::test::Instance plugin(library.entry());
    ASSERT_TRUE(plugin);
    const AEffect* fx = plugin.effect();
    EXPECT_TRUE(contains(info, join({"effect name:    ", plugin.text(effGetEffectName), "\n"})))
        << info;
    EXPECT_TRUE(contains(info, join({"vendor:         ", plugin.text(effGetVendorString), "\n"})));
    EXPECT_TRUE(contains(info, join({"product:        ", plugin.text(effGetProductString), "\n"})));
    EXPECT_TRUE(contains(info, join({"vendor version: ",
                                     std::to_string(plugin.dispatch(effGetVendorVersion)), "\n"})));
    EXPECT_TRUE(contains(info, "unique id:      'mell' (0x6D656C6C)"));
    EXPECT_TRUE(contains(
        info, join({"category:       ", std::to_string(plugin.dispatch(effGetPlugCategory)),
                    " (effect)"})));
    EXPECT_TRUE(contains(info, join({"inputs:         ", std::to_string(fx->numInputs), "\n"})));
    EXPECT_TRUE(contains(info, join({"outputs:        ", std::to_string(fx->numOutputs), "\n"})));
    // The flags add up from 0x10 for CanReplacing, 0x20 for ProgramChunks and 0x1000 for
    // CanDoubleReplacing.
    EXPECT_TRUE(
        contains(info, "flags:          0x1030 CanReplacing ProgramChunks CanDoubleReplacing\n"));
    for (int i = 0; i < fx->numParams; ++i) {
        // The quotes are part of the search text, so the unquoted names in the musical texts
        // cannot match.
        const std::string name = join({"\"", plugin.text(effGetParamName, i), "\""});
        const std::string display = join({"display \"", plugin.text(effGetParamDisplay, i), "\""});
        const auto at = info.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        // Cuts out the row from the name to the end of its line, so a display or label from
        // another parameter's row cannot satisfy the checks. On a last line without a newline,
        // substr stops at the end of the text.
        const std::string row = info.substr(at, info.find('\n', at) - at);
        EXPECT_TRUE(contains(row, display)) << row;
        EXPECT_TRUE(contains(row, join({"label \"", plugin.text(effGetParamLabel, i), "\""})))
            << row;
    }
    for (const char* capability : {"plugAsChannelInsert", "plugAsSend", "x2in2out", "2in2out",
                                   "bypass", "receiveVstMidiEvent", "receiveVstTimeInfo"}) {
        // A writable copy, as the dispatcher's pointer argument is not const.
        std::string text = capability;
        // A positive answer prints as "yes"; zero and negative ones both print as "no", and the
        // number in brackets tells them apart.
        const VstIntPtr answer = plugin.dispatch(effCanDo, 0, 0, text.data());
        // Names are padded to 21 columns: the 19 characters of "plugAsChannelInsert" get two
        // spaces. A name longer than 21 would make the unsigned subtraction wrap, and the string
        // constructor would throw.
        const std::string row =
            join({"  ", text, std::string(21 - text.size(), ' '), answer > 0 ? "yes" : "no", " (",
                  std::to_string(answer), ")\n"});
        EXPECT_TRUE(contains(info, row)) << row;
    }
}

// Beside the VST 2.4 display, the model's musical texts of the same values.
TEST(RenderReport, InfoShowsTheMusicalTexts) {
    const ToolResult r =
        runTool({"--set", "Mellix=0.7", "--set", "Output=0.5", "--set", "Dry/Wet=0.5", "--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The float nearest 0.7 is about 0.69999999, and the display cuts it to six decimals where
    // rounding would give 0.700000. The musical text of the same value does round, to 70 %.
    EXPECT_TRUE(contains(r.out, "display \"0.699999\"")) << r.out;
    // The Output row agrees with a linear gain: 20 * log10(0.5) is -6.02, shown as -6.0 dB.
    EXPECT_TRUE(contains(r.out, "musical texts:\n"
                                "    0  Mellix     70 %\n"
                                "    1  Output     -6.0 dB\n"
                                "    2  Dry/Wet    50 % wet\n"))
        << r.out;
}

TEST(RenderReport, DemoWritesItsFilesAndTheSameAudioEveryTime) {
    ScratchDir dir;
    for (const char* name : {"demo.wav", "again.wav"}) {
        const ToolResult r = runTool({"--demo", dir / name});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "output    peak")) << r.out;
        EXPECT_TRUE(contains(r.out, "x real time")) << r.out;
    }
    // A run leaves three files named after its output: the render, its input and the plot. The
    // list is in byte order, where '-' sorts before '.'.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"again-input.wav", "again.png", "again.wav",
                                                       "demo-input.wav", "demo.png", "demo.wav"}));
    EXPECT_EQ(readBytes(dir / "demo.wav"), readBytes(dir / "again.wav"));
    const Audio dry = readAudio(dir / "demo-input.wav"), wet = readAudio(dir / "demo.wav");
    EXPECT_EQ(dry.channels, 2);
    EXPECT_EQ(dry.frames(), wet.frames());
    // The demo must change its input; equal samples would mean the effect did nothing.
    EXPECT_NE(dry.samples, wet.samples);
    const std::vector<std::uint8_t> png = readBytes(dir / "demo.png");
    // A PNG signature is eight bytes long. This check also keeps the iterators below inside the
    // data.
    ASSERT_GE(png.size(), 8u);
    // The letters "PNG" follow the signature's first byte, so the comparison starts at index 1.
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin() + 1, png.begin() + 4),
              (std::vector<std::uint8_t>{'P', 'N', 'G'}));
}

TEST(RenderReport, AFailedDemoLeavesNoFile) {
    ScratchDir dir;
    // Too long for a .wav file: refused once the demo's own input exists.
    const ToolResult r = runTool({"--demo", dir / "demo.wav", "--tail", "20000"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.err, "more than .wav files can hold")) << r.err;
    // The empty list covers the demo's input file too, which was already written when the run was
    // refused.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(RenderReport, PlotsAsSvg) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(1, 5000, 44100, 9), false);
    // The plot's extension selects the format: .svg here, where the demo writes .png.
    const ToolResult r = runTool({"--plot", dir / "p.svg", dir / "in.wav", dir / "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> svg = readBytes(dir / "p.svg");
    const std::string text(svg.begin(), svg.end());
    EXPECT_TRUE(contains(text, "<svg")) << text.substr(0, 200);
}

TEST(RenderReport, SummaryTellsOfOutputBeyondFullScaleInEveryFormat) {
    // The test material peaks above full scale: a float file keeps it, an
    // integer file clips it; either way the summary gives the peak.
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 6000, 44100, 4), false);
    ToolResult r = runTool({dir / "in.wav", dir / "float.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected count and peak are taken from the float file, which holds the samples
    // unclipped, and then serve for the 16-bit and 24-bit runs as well.
    std::size_t overs = 0;
    double peak = 0.0;
    for (double x : readAudio(dir / "float.wav").samples) {
        // A sample at exactly 1.0 is full scale and does not count as beyond it.
        overs += std::fabs(x) > 1.0 ? 1 : 0;
        peak = std::max(peak, std::fabs(x));
    }
    // With no sample beyond full scale the warnings would be absent and the test would prove
    // nothing. It also ensures the peak is above 1.0, so the decibel value is positive and the
    // fixed plus sign below is right: a peak of 1.25 gives +1.94 dBFS.
    ASSERT_GT(overs, 0u);
    char peakText[32];
    std::snprintf(peakText, sizeof peakText, "+%.2f dBFS", 20.0 * std::log10(peak));
    EXPECT_TRUE(
        contains(r.out, join({"over      output peaks at ", peakText, ": ", std::to_string(overs),
                              " samples beyond 0 dBFS, kept in the 32-bit float file"})))
        << r.out;
    EXPECT_FALSE(contains(r.out, "clipped")) << r.out;

    // The integer file can no longer show the overshoot, so the same count and peak here mean that
    // they were measured before clipping.
    r = runTool({"--bits", "16", dir / "in.wav", dir / "int.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(
        contains(r.out, join({"clipped   ", std::to_string(overs), " samples beyond 0 dBFS (peak ",
                              peakText, "), clipped in the 16-bit file\n"})))
        << r.out;

    // --quiet keeps the warning, on standard error, and drops the rest.
    r = runTool({"--quiet", "--bits", "24", dir / "in.wav", dir / "quiet.flac"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              join({"mellix-render: ", dir / "quiet.flac", ": clipped: ", std::to_string(overs),
                    " samples beyond 0 dBFS (peak ", peakText, "), clipped in the 24-bit file\n"}));
}

TEST(RenderReport, QuietPrintsNothingForACleanRender) {
    ScratchDir dir;
    Audio quietAudio = makeTestAudio(2, 3000, 44100, 4);
    // Scaled to a quarter to stay below full scale; otherwise the clipping warning would appear
    // even with --quiet.
    for (double& x : quietAudio.samples)
        x *= 0.25;
    writeWav(dir / "in.wav", quietAudio, false);
    ToolResult r = runTool({"--quiet", dir / "in.wav", dir / "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // A batch into a folder takes a different route from a single render and must be just as
    // silent.
    r = runTool({"--quiet", "-o", dir / "batch", dir / "in.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(RenderReport, SummaryTellsOfNaNOutputRatherThanSilence) {
    // A NaN in a float input passes through the plug-in as NaN: the summary
    // must not pass that off as -inf dBFS silence.
    ScratchDir dir;
    Audio input = makeTestAudio(2, 3000, 44100, 4);
    // One NaN and one infinity, which makes the two input samples the warning must report.
    input.samples[100] = std::nan("");
    input.samples[2001] = std::numeric_limits<double>::infinity();
    writeWav(dir / "in.wav", input, false);
    const ToolResult r = runTool({dir / "in.wav", dir / "out.wav"});
    // Bad samples lead to a warning, not a failure, so the exit status stays 0.
    ASSERT_EQ(r.status, 0) << r.err;
    // The output count is taken from the written file, as the number of affected samples depends
    // on the plug-in. Infinities count too, matching the "NaN or infinite" of the message.
    std::size_t nans = 0;
    for (double x : readAudio(dir / "out.wav").samples)
        nans += std::isfinite(x) ? 0 : 1;
    ASSERT_GT(nans, 0u);
    EXPECT_TRUE(contains(r.out, "warning   2 input samples are NaN or infinite")) << r.out;
    EXPECT_TRUE(contains(
        r.out, join({"warning   ", std::to_string(nans), " output samples are NaN or infinite"})))
        << r.out;
}

} // namespace
} // namespace mellix::render::test
