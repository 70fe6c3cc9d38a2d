// Factory presets on the renderer's command line: --preset by name or slug in
// any case, through each plug-in format, gives the preset's state; the
// generated .fxp gives it too; a file of a preset's name is still a file; and
// --list-presets prints the table with the levels.
#include "model/presets.h"
#include "model/state_codec.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace mellix::render::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes stateOf(const FactoryPreset& p) {
    const StateChunk chunk = encodeState(p.values);
    return Bytes(chunk.begin(), chunk.end());
}

TEST(RenderFactoryPreset, ByNameOrSlugInAnyCaseInEveryFormat) {
    ScratchDir dir;
    const std::string saved = dir / "state.bin";
    const std::vector<std::string> plugins{"", MELLIX_LV2_BUNDLE, MELLIX_CLAP_MODULE,
                                           MELLIX_VST3_BUNDLE};
    struct Case {
        const char* given;
        std::size_t preset;
    };
    const Case cases[] = {{"Heavy", 3},           {"heavy", 3},         {"DRUM BUS TAME", 5},
                          {"drum-bus-tame", 5},   {"Drum-Bus-Tame", 5}, {"acoustic pick soften", 7},
                          {"Parallel Soften", 4}, {"default", 0}};
    for (const std::string& plugin : plugins)
        for (const Case& c : cases) {
            SCOPED_TRACE(plugin + " " + c.given);
            std::vector<std::string> args{"--set", "Mellix=0.123",  "--preset",
                                          c.given, "--save-preset", saved};
            if (!plugin.empty())
                args.insert(args.begin(), {"--plugin", plugin});
            const ToolResult r = runTool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            // --set comes after the preset: put Mellix back to compare.
            FactoryPreset expected = kFactoryPresets[c.preset];
            expected.values[kParamStrength] = 0.123f;
            EXPECT_EQ(readBytes(saved), stateOf(expected));
        }
}

TEST(RenderFactoryPreset, GeneratedFxpAndSameNamedFilesAreFiles) {
    ScratchDir dir;
    const std::string saved = dir / "state.bin";
    for (const FactoryPreset& p : kFactoryPresets) {
        const std::string fxp = std::string(MELLIX_VST2_PRESET_DIR) + "/" + p.name + ".fxp";
        const ToolResult r = runTool({"--preset", fxp, "--save-preset", saved});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBytes(saved), stateOf(p)) << p.name;
    }
    // A raw chunk saved under a preset's slug is read as the file it is.
    const Bytes other = stateOf({"", "", {0.5f, 0.25f, 0.125f}, false});
    writeBytes(dir / "heavy", other);
    const ToolResult r = runTool({"--preset", dir / "heavy", "--save-preset", saved});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(saved), other);
}

// A mistyped preset is a usage error (2) that names the nearest presets, as
// a mistyped option does; before anything is loaded or written.
TEST(RenderFactoryPreset, MistypedNameSuggestsTheNearest) {
    ScratchDir dir;
    struct Case {
        const char* given;
        const char* suggested; // the hint's text; empty: no hint
    };
    const Case cases[] = {
        {"drum-bus-tam", "(did you mean drum-bus-tame?)"},
        {"Heavvy", "(did you mean heavy?)"},
        {"DRUM BUS TAMEE", "(did you mean drum-bus-tame?)"},
        {"snare-smoth", "(did you mean snare-smooth?)"},
        {"acoustic", "(did you mean acoustic-pick-soften?)"},
        {"parallel", "(did you mean parallel-soften?)"},
        {"medum", "(did you mean medium?)"},
        {"ligt", "(did you mean light?)"},
        {"heavy-", "(did you mean heavy?)"},
        {"bright-and-loud", ""},
        {"x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        for (const std::vector<std::string>& rest :
             {std::vector<std::string>{"--info"},
              std::vector<std::string>{"--save-preset", dir / "saved.bin"}}) {
            std::vector<std::string> args{"--preset", c.given};
            args.insert(args.end(), rest.begin(), rest.end());
            const ToolResult r = runTool(args);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_NE(r.err.find(std::string("--preset ") + c.given + ": no such file"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("see --list-presets"), std::string::npos) << r.err;
            if (*c.suggested != '\0')
                EXPECT_NE(r.err.find(c.suggested), std::string::npos) << r.err;
            else
                EXPECT_EQ(r.err.find("did you mean"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(exists(dir / "saved.bin"));
    }
}

TEST(RenderFactoryPreset, ListShowsEveryPresetWithItsLevel) {
    const ToolResult r = runTool({"--list-presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const FactoryPreset& p : kFactoryPresets) {
        const std::size_t at = r.out.find(std::string("\n") + p.name + " ");
        ASSERT_NE(at, std::string::npos) << p.name << "\n" << r.out;
        const std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(p.slug), std::string::npos) << line;
        char output[16];
        std::snprintf(output, sizeof output, " %6.4f ", double(p.values[kParamOutput]));
        EXPECT_NE(line.find(output), std::string::npos) << line;
        EXPECT_NE(line.find(" dB "), std::string::npos) << line;
    }
    EXPECT_EQ(runTool({"--list-presets", "--info"}).status, 2);
}

} // namespace
} // namespace mellix::render::test
