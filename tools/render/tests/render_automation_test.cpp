// --set NAME=VALUE@TIME: the value applies from exactly that frame, whatever
// the block size, as if the host had cut the block there and set the
// parameter between the pieces; bad times are refused before any file.
#include "render_test_support.h"

#include <cstring>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

// Renders with timed settings through the command-line tool and compares OUT bit for bit with
// renderDirectly, which drives the library on the same input with the changes given as frame,
// parameter index and value. An AutomationCase states one schedule twice, as --set arguments and
// as those changes, so the two have to be edited together. sameBits compares in the sample type of
// the path being tested. The other tests check that a saved preset leaves timed settings out, and
// that a BadTime is refused with one line and no new file.
template <typename Sample> bool sameBits(double a, double b) {
    const auto x = static_cast<Sample>(a), y = static_cast<Sample>(b);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

struct AutomationCase {
    const char* name;
    bool doublePrecision;
    int channels;
    double tailSeconds;
    std::vector<std::string> sets;              // --set arguments
    std::vector<std::pair<int, float>> initial; // what the host does by hand: set first,
    std::vector<ParameterChange> cuts;          // then cut the block at each change
};

TEST(RenderAutomation, EqualsDrivingTheLibraryWithTheBlockCutAtEachTime) {
    // 20011 frames at 44100 Hz; no time falls on a boundary of blocks of 7 or 512.
    const AutomationCase cases[] = {
        {"frames",
         false,
         2,
         0.0,
         {"Mellix=0.2", "Mellix=0.9@5001f"},
         {{0, 0.2f}},
         {{5001, 0, 0.9f}}},
        {"seconds", false, 2, 0.0, {"Output=0.5@0.25s"}, {}, {{11025, 1, 0.5f}}},
        {"bare frames, several at one frame in order",
         false,
         2,
         0.0,
         {"Mellix=0.7@3001", "Mellix=0.1@3001", "Dry/Wet=0.4@12345f", "Mellix=0.6@1"},
         {},
         {{1, 0, 0.6f}, {3001, 0, 0.7f}, {3001, 0, 0.1f}, {12345, 2, 0.4f}}},
        {"inside the tail", false, 1, 0.05, {"Mellix=1@20111f"}, {}, {{20111, 0, 1.0f}}},
        {"64-bit path",
         true,
         2,
         0.0,
         {"Mellix=0.8", "Mellix=0.3@4099f", "Output=0.9@0.1s"},
         {{0, 0.8f}},
         {{4099, 0, 0.3f}, {4410, 1, 0.9f}}},
    };
    ScratchDir dir;
    for (const AutomationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / "in.wav";
        writeWav(in, makeTestAudio(c.channels, 20011, 44100, 21), c.doublePrecision);
        // The reference starts from what was read back from the file, not from the generated
        // samples, so both renders see the same stored values.
        const Audio input = readAudio(in);
        DirectRender how;
        how.doublePrecision = c.doublePrecision;
        how.parameters = c.initial;
        // Adding 0.5 rounds to the nearest frame: 0.05 * 44100 gives 2205 tail frames, 22216 in
        // all, and the change at 20111 lands 100 frames into the tail.
        how.tailFrames = static_cast<std::size_t>(c.tailSeconds * input.sampleRate + 0.5);
        how.changes = c.cuts;
        const std::vector<double> expected = renderDirectly(input, how);

        // The expected samples do not depend on the block size, so one reference serves all four.
        // With block 1 every change is on a block edge; 65536 is longer than the longest case, so
        // every change falls inside a single block.
        for (int block : {1, 7, 512, 65536}) {
            SCOPED_TRACE("block " + std::to_string(block));
            std::vector<std::string> args{"--quiet", "--block", std::to_string(block), "--tail",
                                          std::to_string(c.tailSeconds)};
            for (const std::string& s : c.sets)
                args.insert(args.end(), {"--set", s});
            // OUT has to hold doubles here, because the samples are then compared as doubles.
            if (c.doublePrecision)
                args.insert(args.end(), {"--double", "--bits", "double"});
            args.insert(args.end(), {in, dir / "out.wav"});
            const ToolResult r = runTool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const Audio rendered = readAudio(dir / "out.wav");
            // This must stop the test on a mismatch, as the loop below indexes the rendered
            // samples by the expected length.
            ASSERT_EQ(rendered.samples.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // Samples are read as double, so the float path is narrowed first. Comparing bits
                // tells 0.0 from -0.0, which == would not.
                const bool same = c.doublePrecision
                                      ? sameBits<double>(rendered.samples[i], expected[i])
                                      : sameBits<float>(rendered.samples[i], expected[i]);
                ASSERT_TRUE(same) << "sample " << i << " (frame " << i / 2 << "): rendered "
                                  << rendered.samples[i] << ", direct " << expected[i];
            }
        }
    }
}

// Of the two Mellix settings only the untimed 0.3 may reach the preset; the 0.9 at frame 100
// belongs to the render alone.
TEST(RenderAutomation, APresetSavedWithARenderHoldsTheStartingState) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 3000, 44100, 22), false);
    const ToolResult r =
        runTool({"--quiet", "--set", "Mellix=0.3", "--set", "Mellix=0.9@100f", "--save-preset",
                 dir / "state.bin", dir / "in.wav", dir / "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "state.bin"), directChunk({{0, 0.3f}}));
}

struct BadTime {
    const char* name;
    std::vector<std::string> args; // "@x" stands for the scratch file x
    const char* message;
};

TEST(RenderAutomation, BadTimesAreRefusedAndLeaveNoFile) {
    ScratchDir dir;
    // 2000 frames at 44100 Hz, plus 0.01 s of tail (441 frames) where asked.
    writeWav(dir / "in.wav", makeTestAudio(2, 2000, 44100, 23), false);
    const std::vector<std::string> before = dir.entries();
    // Frames count from 0, so of 2000 frames the last usable is 1999 and 2000 is already refused.
    // The tail moves the end to 2000 + 441 = 2441, and frame 2441 is refused in turn. The last
    // case has a usable time and must fail on its value.
    const BadTime cases[] = {
        {"frame past the end", {"--set", "Mellix=1@2000f"}, "(frame 2000) is past the end"},
        {"frame past the tail",
         {"--tail", "0.01", "--set", "Mellix=1@2441"},
         "which is 2441 frames (the input and any --tail)"},
        {"seconds past the end", {"--set", "Mellix=1@0.5s"}, "(frame 22050) is past the end"},
        {"seconds beyond any file", {"--set", "Mellix=1@1e300s"}, "beyond any file"},
        {"frames beyond any file",
         {"--set", "Mellix=1@99999999999999999999999f"},
         "beyond any file"},
        {"negative frames", {"--set", "Mellix=1@-5f"}, "'-5f' is negative"},
        {"negative seconds", {"--set", "Mellix=1@-0.5s"}, "'-0.5s' is negative"},
        {"not a number", {"--set", "Mellix=1@nans"}, "'nans' is not a number"},
        {"no time", {"--set", "Mellix=1@"}, "the time after @ is missing"},
        {"fraction without a unit", {"--set", "Mellix=1@1.5"}, "'1.5' is not a whole number"},
        {"fraction of a frame", {"--set", "Mellix=1@1.5f"}, "'1.5f' is not a whole number"},
        {"unknown unit", {"--set", "Mellix=1@5ms"}, "'5ms' is not a number of seconds"},
        {"words", {"--set", "Mellix=1@later"}, "'later' is not a whole number of frames"},
        {"bad value before a good time", {"--set", "Mellix=2@10f"}, "outside the normalised range"},
    };
    for (const BadTime& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {dir / "in.wav", dir / "out.wav"});
        const ToolResult r = runTool(args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The listing was taken once the input existed, so a leftover output or temporary file
        // shows up as an extra entry.
        EXPECT_EQ(dir.entries(), before);
    }
    // A time needs a render to fall in: with only a preset to save it is refused.
    const ToolResult r = runTool({"--set", "Mellix=1@10f", "--save-preset", dir / "p.fxp"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("a setting with a time needs something to render"), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.entries(), before);
}

} // namespace
} // namespace mellix::render::test
