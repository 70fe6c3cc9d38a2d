// Every output of a run goes in place together or not at all, through
// symbolic links as cp writes; a batch stops as a whole, with its parent,
// before any worker replaces an output.
#include "render_test_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mellix::render::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kOld{'o', 'l', 'd'};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t stagedFiles(const ScratchDir& dir, const std::string& sub) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        count += contains(entry.path().string(), sub) &&
                         contains(entry.path().filename().string(), ".part-")
                     ? 1
                     : 0;
    return count;
}

TEST(RenderCommit, APresetThatCannotBeSavedLeavesOutAsItWas) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 3000, 44100, 31), false);
    writeBytes(dir / "a-file", {'x'});
    for (const char* preset : {"missing/p.fxp", "a-file/p.fxp"}) {
        SCOPED_TRACE(preset);
        writeBytes(dir / "out.wav", kOld);
        writeBytes(dir / "p.png", kOld);
        const std::vector<std::string> before = dir.entries();
        const ToolResult r = runTool({"--save-preset", dir / preset, "--plot", dir / "p.png",
                                      dir / "in.wav", dir / "out.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.err, "cannot create a file in " +
                                        fs::path(dir / preset).parent_path().string()))
            << r.err;
        EXPECT_EQ(readBytes(dir / "out.wav"), kOld);
        EXPECT_EQ(readBytes(dir / "p.png"), kOld);
        EXPECT_EQ(dir.entries(), before);
    }
}

TEST(RenderCommit, AFailedRenderLeavesTheSavedPresetAsItWas) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 3000, 44100, 32), false);
    writeBytes(dir / "p.fxp", kOld);
    // The render itself fails (OUT's folder is missing), after the preset
    // was checked and written under its temporary name.
    const ToolResult r = runTool({"--set", "Mellix=0.5", "--save-preset", dir / "p.fxp", "--plot",
                                  dir / "p.png", dir / "in.wav", dir / "missing/out.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readBytes(dir / "p.fxp"), kOld);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav", "p.fxp"}));
}

TEST(RenderCommit, OutputThroughASymbolicLinkWritesItsTarget) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 3000, 44100, 33), false);
    ASSERT_EQ(runTool({"--quiet", dir / "in.wav", dir / "plain.wav"}).status, 0);
    fs::create_directory(dir / "takes");
    writeBytes(dir / "takes/target.wav", kOld);
    fs::permissions(dir / "takes/target.wav", fs::perms(0640));
    fs::create_symlink("takes/target.wav", dir / "link.wav");
    fs::create_symlink("link.wav", dir / "link-to-link.wav");
    fs::create_symlink("takes/new.wav", dir / "dangling.wav");
    for (const char* link : {"link.wav", "link-to-link.wav", "dangling.wav"}) {
        SCOPED_TRACE(link);
        const ToolResult r = runTool({"--quiet", dir / "in.wav", dir / link});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / link));
        EXPECT_EQ(readBytes(dir / link), readBytes(dir / "plain.wav"));
    }
    EXPECT_EQ(readBytes(dir / "takes/target.wav"), readBytes(dir / "plain.wav"));
    EXPECT_EQ(readBytes(dir / "takes/new.wav"), readBytes(dir / "plain.wav"));
    // The file replaced keeps its mode, as cp keeps it.
    EXPECT_EQ(fs::status(dir / "takes/target.wav").permissions(), fs::perms(0640));
    EXPECT_EQ(stagedFiles(dir, ""), 0u);
}

// An output that is no regular file (a named pipe here, /dev/null alike) is
// written into: the render reaches its reader, and the pipe is still there.
TEST(RenderCommit, OutputIntoANamedPipeIsWrittenNotReplaced) {
    ScratchDir dir;
    // Short enough to fit the pipe's buffer: no reader thread needed, and a
    // renderer that never opens the pipe leaves it empty instead of hanging.
    writeWav(dir / "in.wav", makeTestAudio(2, 3000, 44100, 35), false);
    ASSERT_EQ(runTool({"--quiet", dir / "in.wav", dir / "plain.wav"}).status, 0);
    const std::string pipe = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Read and write: the renderer's open for writing finds a reader.
    const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const ToolResult r = runTool({"--quiet", dir / "in.wav", pipe});
    std::vector<std::uint8_t> heard;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        heard.insert(heard.end(), buffer, buffer + n);
    close(fd);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(heard, readBytes(dir / "plain.wav"));
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(stagedFiles(dir, ""), 0u);
}

// A batch of slow renders, over outputs that exist: the outputs stay as they
// were unless a worker finishes.
class BatchStop : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            writeWav(dir / name, makeTestAudio(2, 6400, 44100, 34), false);
            writeBytes(dir / (std::string("out/") + name), kOld);
        }
    }
    int start() {
        return startTool({"--plugin", fakePlugin("slow"), "--block", "64", "--save-preset",
                          dir / "p.fxp", "-j", "2", "-o", dir / "out", dir / "a.wav", dir / "b.wav",
                          dir / "c.wav"});
    }
    // Until both workers have their output staged.
    void waitForWorkers() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (stagedFiles(dir, "/out/") < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(stagedFiles(dir, "/out/"), 2u);
    }
    void expectOutputsUntouched() {
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            EXPECT_EQ(readBytes(dir / (std::string("out/") + name)), kOld) << name;
        EXPECT_FALSE(exists(dir / "p.fxp"));
        EXPECT_EQ(stagedFiles(dir, ""), 0u);
    }
    ScratchDir dir;
    bool made = fs::create_directory(dir / "out");
};

// Ctrl-C, SIGTERM or SIGHUP to the batch: it stops its workers, waits for
// them to remove their staged files, and dies of the signal.
TEST_P(BatchStop, ASignalStopsTheWholeBatch) {
    const int pid = start();
    waitForWorkers();
    kill(pid, GetParam());
    EXPECT_EQ(waitTool(pid), 128 + GetParam());
    expectOutputsUntouched();
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// SIGKILL leaves the batch no say: its workers die with it all the same.
TEST_F(BatchStop, WorkersDieWithAKilledBatch) {
    const int pid = start();
    waitForWorkers();
    kill(pid, SIGKILL);
    EXPECT_EQ(waitTool(pid), 128 + SIGKILL);
    // Each render takes 100 blocks of 20 ms: long after the workers would
    // have finished, nothing has changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stagedFiles(dir, "") > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    expectOutputsUntouched();
}

} // namespace
} // namespace mellix::render::test
