// Bad input: each case gets one message naming the problem, a non-zero exit,
// and leaves nothing behind: no OUT, no temporary file, every file as it was
// (the input, and outputs that no one may write).
#include "render_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace mellix::render::test {
namespace {

// One command line and its refusal. The message is a part of the expected error text, not the
// whole of it, so wording around it may change.
struct BadInput {
    const char* name;
    std::vector<std::string> args; // "@x" stands for the scratch file x
    const char* message;
};

// Gives each test its own folder of good, bad and read-only files, with a snapshot of names and
// bytes to compare against after the tool has run.
class RenderErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        writeWav(dir / "in.wav", makeTestAudio(2, 2000, 44100, 5), false);
        writeWav(dir / "three.wav", makeTestAudio(3, 100, 44100, 5), false);
        writeBytes(dir / "text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
        // One byte more than the plug-in's 12-byte state, so it is the size that gets this preset
        // refused, not the zeros in it.
        writeBytes(dir / "short.bin", std::vector<std::uint8_t>(13, 0));
        // Serves as an output that is a directory, as a batch's output folder, and as a detour in
        // the path sub/../in.wav.
        std::filesystem::create_directory(dir / "sub");
        // A relative target is resolved from the link's own folder, so this points at the in.wav
        // beside it.
        std::filesystem::create_symlink("in.wav", dir / "link.wav");
        // Files no one may write, in a folder that takes files: refused,
        // though renaming over them would succeed (and root may write).
        for (const char* name : {"readonly.wav", "readonly.png", "readonly.fxp"}) {
            // The bytes go in before the write permission is taken away; the other order would
            // fail for an ordinary user.
            writeBytes(dir / name, {'k', 'e', 'e', 'p'});
            std::filesystem::permissions(dir / name, std::filesystem::perms(0444));
        }
        std::filesystem::create_symlink("readonly.wav", dir / "readonly-link.wav");
        // Taken last: a file made after this counts as left behind, so a test that adds one must
        // take the names again.
        before = dir.entries();
        contents = files();
    }
    // Every regular file's bytes, by name.
    std::map<std::string, std::vector<std::uint8_t>> files() const {
        std::map<std::string, std::vector<std::uint8_t>> bytes;
        // The status is that of the entry itself, so links and folders are skipped here and only
        // their names are checked. Were a link replaced by a real file, it would turn up as a new
        // entry in the map.
        for (const std::string& name : dir.entries())
            if (std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / name)))
                bytes[name] = readBytes(dir / name);
        return bytes;
    }
    // Only a leading @ is replaced: "@in.wav" becomes the path of in.wav in the scratch folder,
    // while "--set" and "Output=1.5" pass unchanged. The path is not normalised, so
    // "@sub/../in.wav" reaches the tool with its detour.
    std::vector<std::string> expand(const std::vector<std::string>& args) const {
        std::vector<std::string> out;
        for (const std::string& a : args)
            out.push_back(a.rfind("@", 0) == 0 ? dir / a.substr(1) : a);
        return out;
    }
    ScratchDir dir;
    std::vector<std::string> before;
    std::map<std::string, std::vector<std::uint8_t>> contents;
};

TEST_F(RenderErrors, EachBadInputIsRefusedAndLeavesNoFile) {
    const std::string noEntry = fakePlugin("no_entry"), null = fakePlugin("null");
    const std::string badMagic = fakePlugin("bad_magic"), floatOnly = fakePlugin("float_only");
    // Index 3 is the first one out of range, as the default plug-in's parameters are 0 to 2; the
    // float_only fake has none, so there even 0 is refused. The 12200 s tail is just past the
    // limit of a .wav file's 32-bit sizes: 12200 x 44100 frames x 2 channels x 4 bytes is
    // 4,304,160,000 bytes, above 4,294,967,295. The last read-only cases repeat one refusal in the
    // tool's other modes: saving a preset without rendering, and a batch.
    const BadInput cases[] = {
        {"missing input", {"@nothere.wav", "@out.wav"}, "cannot open"},
        {"not audio", {"@text.wav", "@out.wav"}, "as audio"},
        {"three channels", {"@three.wav", "@out.wav"}, "has 3 channels"},
        {"unknown parameter",
         {"--set", "Depth=0.5", "@in.wav", "@out.wav"},
         "unknown parameter 'Depth'"},
        {"value not a number",
         {"--set", "Output=loud", "@in.wav", "@out.wav"},
         "'loud' for parameter Output is not a number"},
        {"value beyond 0..1",
         {"--set", "Output=1.5", "@in.wav", "@out.wav"},
         "outside the normalised range"},
        {"index out of range", {"--set", "3=0.5", "@in.wav", "@out.wav"}, "out of range"},
        {"index of a plug-in without parameters",
         {"--plugin", floatOnly, "--set", "0=0.5", "@in.wav", "@out.wav"},
         "the plug-in has no parameters"},
        {"setting without =", {"--set", "Mellix", "@in.wav", "@out.wav"}, "NAME=VALUE"},
        {"missing library", {"--plugin", "@none.so", "@in.wav", "@out.wav"}, "cannot load plug-in"},
        {"not a library", {"--plugin", "@text.wav", "@in.wav", "@out.wav"}, "cannot load plug-in"},
        {"no entry point",
         {"--plugin", noEntry, "@in.wav", "@out.wav"},
         "exports neither VSTPluginMain nor main"},
        {"null instance", {"--plugin", null, "@in.wav", "@out.wav"}, "returned no instance"},
        {"record without magic",
         {"--plugin", badMagic, "@in.wav", "@out.wav"},
         "without the VST magic"},
        {"no 64-bit path",
         {"--plugin", floatOnly, "--double", "@in.wav", "@out.wav"},
         "does not declare 64-bit processing"},
        {"raw preset of the wrong size",
         {"--preset", "@short.bin", "@in.wav", "@out.wav"},
         "wrong size"},
        {"missing preset", {"--preset", "@none.fxp", "@in.wav", "@out.wav"}, "cannot read preset"},
        {"output is the input", {"@in.wav", "@in.wav"}, "refusing to overwrite the input"},
        {"output is the input by another path",
         {"@in.wav", "@sub/../in.wav"},
         "refusing to overwrite the input"},
        {"output is a link to the input",
         {"@in.wav", "@link.wav"},
         "refusing to overwrite the input"},
        {"output is a directory", {"@in.wav", "@sub"}, "is a directory"},
        {"unknown output format", {"@in.wav", "@out.xyz"}, "cannot tell the output format"},
        {"unknown output format, preset to save",
         {"--save-preset", "@p.fxp", "@in.wav", "@out.xyz"},
         "cannot tell the output format"},
        {"format cannot hold the samples",
         {"--bits", "float", "@in.wav", "@out.flac"},
         "cannot hold 32-bit float"},
        {"bad --bits", {"--bits", "12", "@in.wav", "@out.wav"}, "--bits takes"},
        {"bad plot name", {"--plot", "@plot.jpg", "@in.wav", "@out.wav"}, "draws .png or .svg"},
        {"no output named", {"@in.wav"}, "missing OUT"},
        {"negative tail", {"--tail", "-1", "@in.wav", "@out.wav"}, "--tail takes"},
        {"tail beyond any file", {"--tail", "1e300", "@in.wav", "@out.wav"}, "--tail takes"},
        {"too long for a .wav file",
         {"--tail", "12200", "@in.wav", "@out.wav"},
         "more than .wav files can hold"},
        {"preset saved over the input",
         {"--save-preset", "@in.wav", "@in.wav", "@out.wav"},
         "refusing to overwrite the input"},
        {"preset saved where OUT goes",
         {"--save-preset", "@out.wav", "@in.wav", "@out.wav"},
         "is also OUT"},
        {"read-only output", {"@in.wav", "@readonly.wav"}, "readonly.wav: Permission denied"},
        {"read-only output through a link",
         {"@in.wav", "@readonly-link.wav"},
         "readonly-link.wav: Permission denied"},
        {"read-only plot",
         {"--plot", "@readonly.png", "@in.wav", "@out.wav"},
         "readonly.png: Permission denied"},
        {"read-only preset",
         {"--save-preset", "@readonly.fxp", "@in.wav", "@out.wav"},
         "readonly.fxp: Permission denied"},
        {"read-only preset, nothing rendered",
         {"--save-preset", "@readonly.fxp"},
         "readonly.fxp: Permission denied"},
        {"read-only preset of a batch",
         {"--save-preset", "@readonly.fxp", "-o", "@sub", "@in.wav"},
         "readonly.fxp: Permission denied"},
    };
    // The cases share one folder and one snapshot, so a file left by one case fails the later ones
    // too: look at the first failure.
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = runTool(expand(c.args));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One message: one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Names show leftovers, even empty files and folders; bytes show a file overwritten under
        // its old name. Neither check covers the other.
        EXPECT_EQ(dir.entries(), before);
        EXPECT_EQ(files(), contents);
    }
}

TEST_F(RenderErrors, ARenderKilledHalfwayLeavesTheOldOutputAlone) {
    // Each fake dies inside its first processing call, after the output has
    // been opened: killed by SIGTERM, or failing an assertion.
    writeBytes(dir / "out.wav", {'o', 'l', 'd'});
    // out.wav was added after SetUp, so the names are taken again; with the old list the
    // comparison below would fail on out.wav itself.
    before = dir.entries();
    for (const auto& [fake, signal] : {std::pair{"dies", SIGTERM}, std::pair{"aborts", SIGABRT}}) {
        SCOPED_TRACE(fake);
        // Blocks of 64 cut the 2000 input frames into 32 calls, so dying in the first leaves
        // nearly all of the output unwritten.
        const ToolResult r = runTool(
            {"--plugin", fakePlugin(fake), "--block", "64", dir / "in.wav", dir / "out.wav"});
        // A death by signal is expected as a shell reports it, 128 plus the signal's number: 143
        // for SIGTERM (15), 134 for SIGABRT (6).
        EXPECT_EQ(r.status, 128 + signal);
        EXPECT_EQ(dir.entries(), before);
        EXPECT_EQ(readBytes(dir / "out.wav"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
}

// The counterpart of the "no 64-bit path" case above: the same fake is refused only when --double
// asks for what it does not declare.
TEST_F(RenderErrors, AFloatOnlyPluginStillRendersThe32BitPath) {
    const ToolResult r =
        runTool({"--plugin", fakePlugin("float_only"), dir / "in.wav", dir / "out.wav"});
    // Fatal, since without a finished render there is no output to read back.
    ASSERT_EQ(r.status, 0) << r.err;
    // The fake passes its input through: the output is the input.
    EXPECT_EQ(readAudio(dir / "out.wav").samples, readAudio(dir / "in.wav").samples);
}

} // namespace
} // namespace mellix::render::test
