// What the renderer tells: --info gives the plug-in's own answers, the demo
// writes its files deterministically, plots come out as PNG or SVG.
#include "model/version.h"
#include "render_test_support.h"
#include "support/test_host.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Concatenation by appending (GCC 12 misreports chains of + on temporaries).
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts)
        out += p;
    return out;
}

TEST(RenderReport, VersionIsTheProjectVersion) {
    const ToolResult r = runTool({"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, join({"mellix-render ", mellix::kVersionString, "\n"}));
}

TEST(RenderReport, InfoShowsThePluginsRealAnswers) {
    const ToolResult r = runTool({"--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& info = r.out;

    mellix::test::PluginLibrary library(mellix::test::pluginPath());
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
    EXPECT_TRUE(
        contains(info, "flags:          0x1030 CanReplacing ProgramChunks CanDoubleReplacing\n"));
    for (int i = 0; i < fx->numParams; ++i) {
        const std::string name = join({"\"", plugin.text(effGetParamName, i), "\""});
        const std::string display = join({"display \"", plugin.text(effGetParamDisplay, i), "\""});
        const auto at = info.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        const std::string row = info.substr(at, info.find('\n', at) - at);
        EXPECT_TRUE(contains(row, display)) << row;
        EXPECT_TRUE(contains(row, join({"label \"", plugin.text(effGetParamLabel, i), "\""})))
            << row;
    }
    for (const char* capability : {"plugAsChannelInsert", "plugAsSend", "x2in2out", "2in2out",
                                   "bypass", "receiveVstMidiEvent", "receiveVstTimeInfo"}) {
        std::string text = capability;
        const VstIntPtr answer = plugin.dispatch(effCanDo, 0, 0, text.data());
        const std::string row =
            join({"  ", text, std::string(21 - text.size(), ' '), answer > 0 ? "yes" : "no", " (",
                  std::to_string(answer), ")\n"});
        EXPECT_TRUE(contains(info, row)) << row;
    }
}

TEST(RenderReport, DemoWritesItsFilesAndTheSameAudioEveryTime) {
    ScratchDir dir;
    for (const char* name : {"demo.wav", "again.wav"}) {
        const ToolResult r = runTool({"--demo", dir / name});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "output    peak")) << r.out;
        EXPECT_TRUE(contains(r.out, "x real time")) << r.out;
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"again-input.wav", "again.png", "again.wav",
                                                       "demo-input.wav", "demo.png", "demo.wav"}));
    EXPECT_EQ(readBytes(dir / "demo.wav"), readBytes(dir / "again.wav"));
    const Audio dry = readAudio(dir / "demo-input.wav"), wet = readAudio(dir / "demo.wav");
    EXPECT_EQ(dry.channels, 2);
    EXPECT_EQ(dry.frames(), wet.frames());
    EXPECT_NE(dry.samples, wet.samples);
    const std::vector<std::uint8_t> png = readBytes(dir / "demo.png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin() + 1, png.begin() + 4),
              (std::vector<std::uint8_t>{'P', 'N', 'G'}));
}

TEST(RenderReport, AFailedDemoLeavesNoFile) {
    ScratchDir dir;
    // Too long for a .wav file: refused once the demo's own input exists.
    const ToolResult r = runTool({"--demo", dir / "demo.wav", "--tail", "20000"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.err, "more than .wav files can hold")) << r.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(RenderReport, PlotsAsSvg) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(1, 5000, 44100, 9), false);
    const ToolResult r = runTool({"--plot", dir / "p.svg", dir / "in.wav", dir / "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> svg = readBytes(dir / "p.svg");
    const std::string text(svg.begin(), svg.end());
    EXPECT_TRUE(contains(text, "<svg")) << text.substr(0, 200);
}

TEST(RenderReport, SummaryCountsTheSamplesAnIntegerFileClips) {
    // The test material peaks above full scale; a float file keeps it.
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 6000, 44100, 4), false);
    ToolResult r = runTool({dir / "in.wav", dir / "float.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.out, "clipped")) << r.out;
    std::size_t overs = 0;
    for (double x : readAudio(dir / "float.wav").samples)
        overs += std::fabs(x) > 1.0 ? 1 : 0;
    ASSERT_GT(overs, 0u);
    r = runTool({"--bits", "16", dir / "in.wav", dir / "int.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, join({"clipped   ", std::to_string(overs),
                                      " samples beyond 0 dBFS, clipped in the 16-bit file\n"})))
        << r.out;
}

TEST(RenderReport, SummaryTellsOfNaNOutputRatherThanSilence) {
    // A chunk restores a NaN strength unchanged, and the plug-in's output is
    // then NaN: the summary must not pass that off as -inf dBFS silence.
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 3000, 44100, 4), false);
    std::vector<std::uint8_t> chunk = directChunk({});
    const float nan = std::nanf("");
    std::memcpy(chunk.data(), &nan, sizeof nan); // the first value: Mellix
    writeBytes(dir / "nan.bin", chunk);
    const ToolResult r = runTool({"--preset", dir / "nan.bin", dir / "in.wav", dir / "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t nans = 0;
    for (double x : readAudio(dir / "out.wav").samples)
        nans += std::isfinite(x) ? 0 : 1;
    ASSERT_GT(nans, 0u);
    EXPECT_TRUE(contains(
        r.out, join({"warning   ", std::to_string(nans), " output samples are NaN or infinite"})))
        << r.out;
}

} // namespace
} // namespace mellix::render::test
