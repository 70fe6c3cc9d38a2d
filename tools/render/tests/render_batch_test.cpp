// Batch rendering: -j workers give every file the bytes it gets alone, and a
// failing file is named without stopping the others.
#include "render_test_support.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

TEST(RenderBatch, ParallelWorkersGiveTheBytesOfSingleRenders) {
    ScratchDir dir;
    const std::vector<std::string> names{"a.wav", "b.wav", "c.wav", "d.wav"};
    // The lengths meet the 300-frame block in different ways: 12000 is exactly 40 blocks, 7000
    // leaves a last block of 100 frames and 15001 leaves one of a single frame. Channel count and
    // sample rate also change between files, so anything carried over from one input to the next
    // would show in the bytes.
    writeWav(dir / "a.wav", makeTestAudio(2, 12000, 44100, 1), false);
    writeWav(dir / "b.wav", makeTestAudio(1, 7000, 48000, 2), false);
    writeWav(dir / "c.wav", makeTestAudio(2, 15001, 44100, 3), false);
    writeWav(dir / "d.wav", makeTestAudio(2, 12000, 44100, 1), false); // same as a.wav
    const std::vector<std::string> options{"--set", "Mellix=0.9", "--block", "300", "--quiet"};

    // Four inputs on three workers, so they cannot all be rendering at the same moment.
    std::vector<std::string> batch = options;
    batch.insert(batch.end(), {"-j", "3", "-o", dir / "batch"});
    for (const std::string& n : names)
        batch.push_back(dir / n);
    const ToolResult r = runTool(batch);
    ASSERT_EQ(r.status, 0) << r.err;

    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        std::vector<std::string> single = options;
        // Without -o the two paths are input and output; the prefix keeps the output from landing
        // on the input itself.
        single.insert(single.end(), {dir / n, dir / ("single-" + n)});
        ASSERT_EQ(runTool(single).status, 0);
        EXPECT_EQ(readBytes(dir / ("batch/" + n)), readBytes(dir / ("single-" + n)));
    }
    // Each file starts from the plug-in's first state, so equal inputs match.
    EXPECT_EQ(readBytes(dir / "batch/a.wav"), readBytes(dir / "batch/d.wav"));
}

TEST(RenderBatch, AFailingFileIsNamedAndTheOthersAreRendered) {
    ScratchDir dir;
    writeWav(dir / "good1.wav", makeTestAudio(2, 3000, 44100, 1), false);
    writeWav(dir / "good2.wav", makeTestAudio(2, 3000, 44100, 2), false);
    // Nine bytes of plain text under a .wav name. It is passed between the two good files, so
    // good2.wav shows that work goes on after a failure.
    writeBytes(dir / "broken.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    const ToolResult r = runTool(
        {"-j", "2", "-o", dir / "out", dir / "good1.wav", dir / "broken.wav", dir / "good2.wav"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("FAILED " + (dir / "broken.wav")), std::string::npos) << r.err;
    EXPECT_TRUE(exists(dir / "out/good1.wav"));
    EXPECT_TRUE(exists(dir / "out/good2.wav"));
    EXPECT_FALSE(exists(dir / "out/broken.wav"));
}

TEST(RenderBatch, AnOutputNoOneMayWriteFailsAndIsKept) {
    ScratchDir dir;
    writeWav(dir / "a.wav", makeTestAudio(2, 3000, 44100, 1), false);
    writeWav(dir / "b.wav", makeTestAudio(2, 3000, 44100, 2), false);
    std::filesystem::create_directory(dir / "out");
    writeBytes(dir / "out/a.wav", {'k', 'e', 'e', 'p'});
    // Mode 0444 stops an ordinary user from writing to the file, but the folder stays writable, so
    // renaming another file over it would still succeed. The test therefore needs the renderer to
    // refuse by the file's own mode, and a user other than root, whom the mode does not hold back.
    std::filesystem::permissions(dir / "out/a.wav", std::filesystem::perms(0444));
    const ToolResult r = runTool({"-o", dir / "out", dir / "a.wav", dir / "b.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + (dir / "out/a.wav") + ": Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("FAILED " + (dir / "a.wav")), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir / "out/a.wav"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(exists(dir / "out/b.wav"));
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
        out.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the exact comparison,
    // where any leftover file would appear as an extra name.
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, (std::vector<std::string>{"a.wav", "b.wav"})); // no file left staged
}

TEST(RenderBatch, InputsThatWouldShareAnOutputAreRefused) {
    ScratchDir dir;
    writeWav(dir / "a.wav", makeTestAudio(2, 100, 44100, 1), false);
    std::filesystem::create_directory(dir / "sub");
    writeWav(dir / "sub/a.wav", makeTestAudio(2, 100, 44100, 2), false);
    // Both inputs have the file name a.wav, so both lead to out/a.wav although their folders
    // differ.
    const ToolResult r = runTool({"-o", dir / "out", dir / "a.wav", dir / "sub/a.wav"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("would both render to"), std::string::npos) << r.err;
    // Not even the first of the two is rendered.
    EXPECT_FALSE(exists(dir / "out/a.wav"));
}

TEST(RenderBatch, InputsThatWouldShareAPlotAreRefused) {
    ScratchDir dir;
    writeWav(dir / "a.wav", makeTestAudio(2, 100, 44100, 1), false);
    // The tool makes the second input itself. The pair differs only in extension, and the message
    // expected below is the one about drawing, not the one about rendering to the same output.
    ASSERT_EQ(runTool({"--quiet", dir / "a.wav", dir / "a.flac"}).status, 0);
    const ToolResult r =
        runTool({"--plot", "p.png", "-o", dir / "out", dir / "a.wav", dir / "a.flac"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("would both draw"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir / "out/a.wav"));
}

} // namespace
} // namespace mellix::render::test
