/*
 * Runs the command-line tool in chains within one scratch folder, where a file saved by one run is
 * the input of the next, and compares the results byte for byte. A failed run ends the helper by a
 * fatal assertion, which returns from the helper alone: the calling test goes on.
 */
#include "render_format_checks.h"

#include "abi/presets/fx_preset.h"

#include <gtest/gtest.h>

namespace mellix::render::test {

// The first list is taken by value, so the caller's stays as it was and can be joined again.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void expectPresetsAreTheVst2State(const std::vector<std::string>& plugin, const std::string& tag,
                                  const ScratchDir& dir) {
    SCOPED_TRACE(tag);
    writeWav(dir / "in.wav", makeTestAudio(2, 6000, 44100, 23), false);
    const std::vector<std::string> sets{"--set",      "Mellix=0.3", "--set",
                                        "Output=0.6", "--set",      "Dry/Wet=0.9"};
    // The same three settings by parameter index: the reference for every state saved below.
    const std::vector<std::uint8_t> state = directChunk({{0, 0.3f}, {1, 0.6f}, {2, 0.9f}});
    const std::string raw = dir / (tag + ".bin");
    const std::string fxp = dir / (tag + ".fxp");
    ASSERT_EQ(runTool(concat(sets, {"--save-preset", dir / "vst2.fxp"})).status, 0);

    ToolResult r = runTool(concat(plugin, concat(sets, {"--save-preset", raw})));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(raw), state);
    r = runTool(concat(plugin, {"--preset", dir / "vst2.fxp", "--save-preset", dir / "from.bin"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "from.bin"), state);
    // Starts from the raw file, not from the settings, so this step also proves that the plug-in
    // can load what it saved.
    r = runTool(concat(plugin, {"--preset", raw, "--save-preset", fxp}));
    ASSERT_EQ(r.status, 0) << r.err;
    const abi::FxPreset saved = abi::readFxPreset(readBytes(fxp));
    // The four characters 'mell'.
    EXPECT_EQ(saved.fxId, 0x6D656C6C);
    EXPECT_EQ(saved.chunk, state);
    // No plug-in is named here: the default one must read the .fxp saved through the other.
    r = runTool({"--preset", fxp, "--save-preset", dir / "back.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "back.bin"), state);

    r = runTool({"--quiet", "--preset", dir / "vst2.fxp", dir / "in.wav", dir / "vst2.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rendered = dir / (tag + ".wav");
    r = runTool(
        concat(plugin, {"--quiet", "--preset", dir / "vst2.fxp", dir / "in.wav", rendered}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(rendered), readBytes(dir / "vst2.wav"));
}

void expectBatchEqualsSingleRenders(const std::vector<std::string>& plugin,
                                    const std::vector<std::string>& options,
                                    const std::vector<std::string>& inputs, const ScratchDir& dir) {
    std::vector<std::string> batch =
        concat(options, concat(plugin, {"-j", "2", "-o", dir / "batch"}));
    for (const std::string& name : inputs)
        batch.push_back(dir / name);
    ToolResult r = runTool(batch);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : inputs) {
        SCOPED_TRACE(name);
        // The plug-in is left out on purpose, so this compares formats as well as batch with
        // single. Each round overwrites single.wav, so it must be compared before the next.
        r = runTool(concat(options, {dir / name, dir / "single.wav"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBytes(dir / ("batch/" + name)), readBytes(dir / "single.wav"));
    }
}

} // namespace mellix::render::test
