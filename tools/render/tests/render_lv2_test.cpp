// The renderer hosting the LV2 build: the same input, parameters and block
// size give the bytes of the VST 2.4 float render, whether the plug-in is
// named by its bundle or its URI, in one render or a batch; presets carry
// over as control values; what LV2 cannot do is refused by name.
#include "render_format_checks.h"
#include "render_test_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t countLinesStartingWith(const std::string& text, const std::string& start) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, start.size(), start) == 0)
            ++count;
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    return count;
}

// `channels` picks the input file, 1 for mono.wav and anything else for stereo.wav; `options` go
// unchanged to all three renders of the case.
struct SameBytesCase {
    const char* name;
    int channels;
    std::vector<std::string> options;
};

// Each case renders three times: with the default plug-in as the reference, with the LV2 bundle's
// path, and with the plug-in's URI. Comparing whole files covers the header as well as the
// samples.
TEST(RenderLv2, BytesEqualTheVst2FloatRender) {
    ScratchDir dir;
    writeWav(dir / "stereo.wav", makeTestAudio(2, 20011, 44100, 11), false);
    writeWav(dir / "mono.wav", makeTestAudio(1, 9001, 48000, 12), false);
    // Block 65536 is longer than the 20011 stereo frames, so the whole file fits in one block. The
    // timed changes both fall inside the file: frame 5000, and 0.3 s, which at 44100 Hz is frame
    // 13230.
    const SameBytesCase cases[] = {
        {"defaults", 2, {}},
        {"settings, block 1", 2, {"--set", "Mellix=0.8", "--set", "Output=0.6", "--block", "1"}},
        {"settings, block 7, tail", 1, {"--set", "Mellix=1", "--block", "7", "--tail", "0.05"}},
        {"settings, block 65536",
         2,
         {"--set", "Mellix=0.35", "--set", "2=0.5", "--block", "65536"}},
        {"timed settings",
         2,
         {"--set", "Mellix=0.2", "--set", "Mellix=0.9@5000f", "--set", "Dry/Wet=0.3@0.3s"}},
    };
    // The URI names no place on disk, so the third render can find the plug-in only through this
    // search path; the bundle render is given its directory directly.
    setenv("LV2_PATH", lv2SearchDir().c_str(), 1);
    for (const SameBytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / (c.channels == 1 ? "mono.wav" : "stereo.wav");
        const std::vector<std::string> options = concat(c.options, {"--quiet"});
        ToolResult r = runTool(concat(options, {in, dir / "vst2.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(options, {"--plugin", lv2Bundle(), in, dir / "bundle.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(options, {"--plugin", "urn:tallowpine:mellix", in, dir / "uri.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> vst2 = readBytes(dir / "vst2.wav");
        EXPECT_EQ(readBytes(dir / "bundle.wav"), vst2);
        EXPECT_EQ(readBytes(dir / "uri.wav"), vst2);
    }
    // Batch workers are handed the LV2 plug-in as they are any other.
    expectBatchEqualsSingleRenders({"--plugin", lv2Bundle()},
                                   {"--set", "Mellix=0.7", "--block", "300", "--quiet"},
                                   {"stereo.wav", "mono.wav"}, dir);
}

// The LV2 state is the VST 2.4 build's chunk, raw or in a .fxp.
TEST(RenderLv2, PresetsCarryOverAsControlValues) {
    ScratchDir dir;
    expectPresetsAreTheVst2State({"--plugin", lv2Bundle()}, "lv2", dir);
}

TEST(RenderLv2, InfoShowsThePluginItsParametersAndPorts) {
    const ToolResult r = runTool({"--plugin", lv2Bundle(), "--set", "Output=0.25", "--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "LV2 plug-in:    urn:tallowpine:mellix\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "preset id:      'mell' (0x6D656C6C)")) << r.out;
    EXPECT_TRUE(contains(r.out, "parameters:     3\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"Output\"   label \"\"  display \"0.250000\"  value 0.25\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  5 out_left           AudioPort OutputPort\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "musical texts:\n"
                                "    0  Mellix     0 %\n"
                                "    1  Output     -12.0 dB\n"
                                "    2  Dry/Wet    100 % wet\n"))
        << r.out;
}

// A command line that has to fail, with a part of the expected error text. The placeholders are
// replaced just before each run.
struct Lv2Refusal {
    const char* name;
    std::vector<std::string> args; // "@x" stands for the scratch file x, "@@" for the bundle
    const char* message;
};

TEST(RenderLv2, WhatLv2CannotDoIsRefused) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 2000, 44100, 14), false);
    std::filesystem::create_directory(dir / "empty.lv2");
    writeBytes(dir / "short.bin", std::vector<std::uint8_t>(8, 0));
    std::vector<std::uint8_t> nan = directChunk({});
    const float notANumber = std::nanf("");
    std::memcpy(nan.data() + 4, &notANumber, sizeof notANumber);
    writeBytes(dir / "nan.bin", nan);
    // An empty search path of our own: what the machine has installed is not
    // looked at (lilv would warn of a second Mellix there, for example).
    std::filesystem::create_directory(dir / "nowhere");
    setenv("LV2_PATH", (dir / "nowhere").c_str(), 1);
    const std::vector<std::string> before = dir.entries();
    const Lv2Refusal cases[] = {
        {"64-bit path", {"--plugin", "@@", "--double", "@in.wav", "@out.wav"}, "32-bit float only"},
        {"unknown URI",
         {"--plugin", "urn:tallowpine:nothing", "@in.wav", "@out.wav"},
         "no LV2 plug-in urn:tallowpine:nothing in LV2_PATH ("},
        {"directory that is no bundle",
         {"--plugin", "@empty.lv2", "@in.wav", "@out.wav"},
         "holds no manifest.ttl"},
        {"raw state of the wrong size",
         {"--plugin", "@@", "--preset", "@short.bin", "@in.wav", "@out.wav"},
         "wrong size for a raw state chunk: 8 bytes, the plug-in's state is 12"},
        {"raw state holding NaN",
         {"--plugin", "@@", "--preset", "@nan.bin", "@in.wav", "@out.wav"},
         "value nan for parameter Output is not a finite number"},
        {"unknown parameter",
         {"--plugin", "@@", "--set", "Depth=1", "@in.wav", "@out.wav"},
         "(the plug-in has: Mellix, Output, Dry/Wet)"},
    };
    for (const Lv2Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "@@" ? lv2Bundle() : a.rfind('@', 0) == 0 ? dir / a.substr(1) : a);
        const ToolResult r = runTool(args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        // One message of ours; lilv may add warnings of its own.
        EXPECT_EQ(countLinesStartingWith(r.err, "mellix-render: "), 1) << r.err;
        EXPECT_EQ(dir.entries(), before);
    }
}

} // namespace
} // namespace mellix::render::test
