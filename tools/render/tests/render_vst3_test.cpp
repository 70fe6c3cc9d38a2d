// The renderer hosting the VST3 bundle: the same input, parameters and block
// size give the bytes of the VST 2.4 render (and of the LV2 one, on the
// float path), for timed settings inside blocks too, in one render or a
// batch; VST 2.4 presets load, and presets saved through VST3 load in
// VST 2.4; what the bundle cannot be is refused by name.
#include "render_format_checks.h"
#include "render_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string vst3Bundle() {
    return MELLIX_VST3_BUNDLE;
}

struct SameBytesCase {
    const char* name;
    int channels;
    bool lv2; // the LV2 build has the float path only
    std::vector<std::string> options;
};

TEST(RenderVst3, BytesEqualTheVst2AndLv2Renders) {
    ScratchDir dir;
    writeWav(dir / "stereo.wav", makeTestAudio(2, 20011, 44100, 21), false);
    writeWav(dir / "mono.wav", makeTestAudio(1, 9001, 48000, 22), false);
    const SameBytesCase cases[] = {
        {"defaults", 2, true, {}},
        {"settings, block 1",
         2,
         true,
         {"--set", "Mellix=0.8", "--set", "Output=0.6", "--block", "1"}},
        {"mono, block 7, tail", 1, true, {"--set", "Mellix=1", "--block", "7", "--tail", "0.05"}},
        {"block 65536", 2, true, {"--set", "Mellix=0.35", "--set", "2=0.5", "--block", "65536"}},
        {"settings inside blocks",
         2,
         true,
         {"--set", "Mellix=0.2", "--set", "Mellix=0.9@5000f", "--set", "Dry/Wet=0.3@0.3s", "--set",
          "Output=0.7@5000f", "--block", "4096"}},
        {"64-bit path", 2, false, {"--double", "--set", "Mellix=0.6", "--set", "Mellix=1@777f"}},
    };
    setenv("LV2_PATH", lv2SearchDir().c_str(), 1);
    for (const SameBytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / (c.channels == 1 ? "mono.wav" : "stereo.wav");
        const std::vector<std::string> options = concat(c.options, {"--quiet"});
        ToolResult r = runTool(concat(options, {in, dir / "vst2.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = runTool(concat(options, {"--plugin", vst3Bundle(), in, dir / "vst3.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> vst2 = readBytes(dir / "vst2.wav");
        EXPECT_EQ(readBytes(dir / "vst3.wav"), vst2);
        if (c.lv2) {
            r = runTool(concat(options, {"--plugin", lv2Bundle(), in, dir / "lv2.wav"}));
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(readBytes(dir / "lv2.wav"), readBytes(dir / "vst3.wav"));
        }
    }
    // Batch workers are handed the bundle as they are any other plug-in.
    expectBatchEqualsSingleRenders({"--plugin", vst3Bundle()},
                                   {"--set", "Mellix=0.7", "--block", "300", "--quiet"},
                                   {"stereo.wav", "mono.wav"}, dir);
}

// The VST3 state is the VST 2.4 build's chunk, raw or in a .fxp.
TEST(RenderVst3, PresetsMoveBetweenVst2AndVst3) {
    ScratchDir dir;
    expectPresetsAreTheVst2State({"--plugin", vst3Bundle()}, "vst3", dir);
}

TEST(RenderVst3, InfoShowsTheClassAndItsParameters) {
    const ToolResult r = runTool({"--plugin", vst3Bundle(), "--set", "Output=0.25", "--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "class id:       5653546D656C6C6D656C6C6978000000\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "category:       Fx|Dynamics\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "processing:     32-bit and 64-bit float\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "preset id:      'mell' (0x6D656C6C)")) << r.out;
    EXPECT_TRUE(contains(r.out, "parameters:     3\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\"Output\"   label \"\"  display \"-12.0 dB\"  value 0.25\n"))
        << r.out;
}

TEST(RenderVst3, ABundleWithoutThisMachinesBinaryIsRefused) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 2000, 44100, 24), false);
    std::filesystem::create_directories(dir / "Empty.vst3/Contents/Resources");
    const std::vector<std::string> before = dir.entries();
    const ToolResult r = runTool({"--plugin", dir / "Empty.vst3", dir / "in.wav", dir / "out.wav"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.err, "holds no binary for this machine")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.entries(), before);
}

} // namespace
} // namespace mellix::render::test
