// The renderer hosting the CLAP build beside the VST 2.4, LV2 and VST3
// builds: the same input and settings give the same bytes in every format,
// also with changes at frames inside a block (CLAP gets them as timed events,
// VST3 as queue points, and each cuts the block itself), in both sample types where the format has
// them; presets carry over as the same 12-byte state, and batches equal single renders.
#include "render_format_checks.h"
#include "render_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

const std::string kClap = MELLIX_CLAP_MODULE;
const std::string kVst3 = MELLIX_VST3_BUNDLE;

struct CrossFormatCase {
    const char* name;
    int channels;
    std::vector<std::string> options;
};

const CrossFormatCase kCases[] = {
    {"defaults", 2, {}},
    {"settings, block 1", 2, {"--set", "Mellix=0.8", "--set", "Output=0.6", "--block", "1"}},
    {"settings, block 7, tail", 1, {"--set", "Mellix=1", "--block", "7", "--tail", "0.05"}},
    {"settings, block 65536", 2, {"--set", "Mellix=0.35", "--set", "2=0.5", "--block", "65536"}},
    // Inside 4096-frame blocks, two at one frame, one on a block's edge.
    {"changes inside blocks",
     2,
     {"--block", "4096", "--set", "Mellix=0.2", "--set", "Mellix=0.9@5000f", "--set",
      "Output=0.7@5000f", "--set", "Dry/Wet=0.3@0.3s", "--set", "Mellix=0.5@8192f", "--set",
      "Mellix=1@19999f"}},
    {"changes inside blocks, mono",
     1,
     {"--block", "1000", "--set", "Mellix=0.6@1f", "--set", "Mellix=0.1@4321f"}},
};

TEST(RenderClap, BytesEqualVst2AndLv2InEveryFormat) {
    ScratchDir dir;
    writeWav(dir / "stereo.wav", makeTestAudio(2, 20011, 44100, 21), false);
    writeWav(dir / "mono.wav", makeTestAudio(1, 9001, 48000, 22), false);
    for (const CrossFormatCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / (c.channels == 1 ? "mono.wav" : "stereo.wav");
        const std::vector<std::string> options = concat(c.options, {"--quiet"});
        ToolResult r = runTool(concat(options, {in, dir / "vst2.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(options, {"--plugin", lv2Bundle(), in, dir / "lv2.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(options, {"--plugin", kClap, in, dir / "clap.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(options, {"--plugin", kVst3, in, dir / "vst3.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> vst2 = readBytes(dir / "vst2.wav");
        EXPECT_EQ(readBytes(dir / "lv2.wav"), vst2);
        EXPECT_EQ(readBytes(dir / "clap.wav"), vst2);
        EXPECT_EQ(readBytes(dir / "vst3.wav"), vst2);

        // The 64-bit path, which LV2 does not have.
        const std::vector<std::string> wide = concat(options, {"--double", "--bits", "double"});
        r = runTool(concat(wide, {in, dir / "vst2d.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(wide, {"--plugin", kClap, in, dir / "clapd.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(wide, {"--plugin", kVst3, in, dir / "vst3d.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBytes(dir / "clapd.wav"), readBytes(dir / "vst2d.wav"));
        EXPECT_EQ(readBytes(dir / "vst3d.wav"), readBytes(dir / "vst2d.wav"));
    }
}

TEST(RenderClap, PresetsAreTheVst2StateAndBatchesEqualSingleRenders) {
    ScratchDir dir;
    expectPresetsAreTheVst2State({"--plugin", kClap}, "clap", dir);
    writeWav(dir / "mono.wav", makeTestAudio(1, 3000, 44100, 24), false);
    expectBatchEqualsSingleRenders(
        {"--plugin", kClap},
        {"--set", "Mellix=0.7", "--set", "Mellix=0.2@1500f", "--block", "512", "--quiet"},
        {"in.wav", "mono.wav"}, dir);
}

TEST(RenderClap, InfoShowsThePluginAndItsParameters) {
    const ToolResult r = runTool({"--plugin", kClap, "--set", "Output=0.25", "--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"CLAP plug-in:   com.tallowpine.mellix\n",
          "features:       audio-effect, stereo, transient-shaper\n",
          "processing:     32-bit and 64-bit float\n", "preset id:      'mell' (0x6D656C6C)",
          "\"Output\"   label \"\"  display \"-12.0 dB\"  value 0.25\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(RenderClap, AFileThatIsNoClapModuleIsRefused) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 100, 44100, 25), false);
    writeBytes(dir / "broken.clap", std::vector<std::uint8_t>(64, 0));
    const ToolResult r = runTool({"--plugin", dir / "broken.clap", dir / "in.wav", dir / "o.wav"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot load CLAP plug-in"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir / "o.wav"));
}

} // namespace
} // namespace mellix::render::test
