// The command line as users meet it: - for standard input and output, the
// parameters by symbol, the nearest option for a mistyped one, and the exit
// status that tells a usage error (2) from a failed render (1).
#include "render_test_support.h"

#include <cstring>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Starts the tool with hand-written arguments and checks its exit status, its two output streams
// and the files it leaves. Standard input is supplied by passing runTool a file as second
// argument, and what comes out of a pipe is compared with the bytes of an ordinary file-to-file
// render. Another test spells the same parameters in different ways and expects identical output.
// The ExitCase table pairs wrong command lines with the exact status and a piece of the message.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Turns captured text into unsigned bytes, so that audio caught on standard output can be compared
// with readBytes. Zero bytes survive, since the whole string is copied by length.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The file-to-file render comes first, because its bytes are the reference for every piped run
// that follows.
TEST(RenderCommandLine, DashReadsStandardInputAndWritesStandardOutput) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 7000, 44100, 41), false);
    const std::vector<std::string> set{"--set", "Mellix=0.6"};
    // Puts the same --set in front of each argument list. A run without it would render with other
    // settings and could not be compared with the reference. The list is taken by value, so the
    // caller's is not changed.
    auto with = [&](std::vector<std::string> files) {
        files.insert(files.begin(), set.begin(), set.end());
        return files;
    };
    ToolResult r = runTool(with({dir / "in.wav", dir / "file.wav"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes file = readBytes(dir / "file.wav");

    r = runTool(with({"-", dir / "from-stdin.wav"}), dir / "in.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "from-stdin.wav"), file);
    // With OUT a file, the summary is on standard output and names the source in words, as there
    // is no path to show.
    EXPECT_TRUE(contains(r.out, "standard input -> ")) << r.out;

    // The audio alone on standard output; the summary goes to standard error.
    r = runTool(with({dir / "in.wav", "-"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytesOf(r.out), file);
    EXPECT_TRUE(contains(r.err, "output    peak")) << r.err;
    r = runTool(with({"--quiet", "-", "-"}), dir / "in.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytesOf(r.out), file);

    // Raw: the samples without a header, 32-bit float little-endian.
    r = runTool(with({"--type", "raw", dir / "in.wav", "-"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Audio rendered = readAudio(dir / "file.wav");
    // Raw output has no header to allow for, so the size is exact: 7000 frames of 2 channels are
    // 14000 samples, or 56000 bytes.
    ASSERT_EQ(r.out.size(), rendered.samples.size() * sizeof(float));
    for (std::size_t i = 0; i < rendered.samples.size(); ++i) {
        float x = 0.0f;
        // The captured output is a string of char, so each float is copied out of it rather than
        // read through a cast pointer.
        std::memcpy(&x, r.out.data() + 4 * i, sizeof x);
        ASSERT_EQ(x, static_cast<float>(rendered.samples[i])) << i;
    }
    // Nothing but the output was left anywhere in the scratch folder.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"file.wav", "from-stdin.wav", "in.wav"}));
}

TEST(RenderCommandLine, DamagedStandardInputIsRefused) {
    ScratchDir dir;
    writeBytes(dir / "text", bytesOf("not audio at all\n"));
    const ToolResult r = runTool({"-", dir / "out.wav"}, dir / "text");
    // The command line itself is well formed, so unreadable content counts as a failed render and
    // not as a usage error.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "cannot read standard input as audio")) << r.err;
    EXPECT_FALSE(exists(dir / "out.wav"));
}

// The spellings are the full name, the symbol in lower and in upper case, and the index, where 2
// is Dry/Wet and 0 is Mellix.
TEST(RenderCommandLine, ParametersBySymbolNameOrIndexInAnyCase) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 4000, 44100, 42), false);
    const std::string lv2 = lv2Bundle();
    for (const std::vector<std::string>& plugin :
         {std::vector<std::string>{}, std::vector<std::string>{"--plugin", lv2}}) {
        SCOPED_TRACE(plugin.empty() ? "VST 2.4" : "LV2");
        std::vector<std::vector<std::string>> spellings{{"Dry/Wet=0.4", "Mellix=0.8"},
                                                        {"drywet=0.4", "mellix=0.8"},
                                                        {"DRYWET=0.4", "MELLIX=0.8"},
                                                        {"2=0.4", "0=0.8"}};
        // Declared inside the plug-in loop, so each format is measured against its own first
        // spelling and the two formats are not compared with each other.
        Bytes first;
        for (const auto& pair : spellings) {
            SCOPED_TRACE(pair[0]);
            std::vector<std::string> args = plugin;
            args.insert(args.end(), {"--quiet", "--set", pair[0], "--set", pair[1], dir / "in.wav",
                                     dir / "out.wav"});
            const ToolResult r = runTool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            if (first.empty())
                first = readBytes(dir / "out.wav");
            EXPECT_EQ(readBytes(dir / "out.wav"), first);
        }
    }
}

struct ExitCase {
    const char* name;
    std::vector<std::string> args; // "@x": the scratch file x
    int status;
    const char* message;
};

// Status 2 is expected where the command line has to be corrected, and 1 where it is well formed
// but a file it names is missing or damaged.
TEST(RenderCommandLine, UsageErrorsExit2AndFailedRendersExit1) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 1000, 44100, 43), false);
    // Only the four characters that open an .fxp file, so the reader runs out of data right after
    // recognising it.
    writeBytes(dir / "bad.fxp", bytesOf("CcnK"));
    // In the case of the option without its value, --block stands last on purpose: placed earlier,
    // it would have the next file name to take as its value.
    const ExitCase cases[] = {
        {"mistyped option", {"--tial", "1", "@in.wav", "@out.wav"}, 2, "did you mean --tail?"},
        {"mistyped option with a value",
         {"--pluign=x", "@in.wav", "@out.wav"},
         2,
         "did you mean --plugin?"},
        {"unknown short option", {"-x", "@in.wav", "@out.wav"}, 2, "see --help"},
        {"option without its value", {"@in.wav", "@out.wav", "--block"}, 2, "see --help"},
        {"value out of range", {"--block", "0", "@in.wav", "@out.wav"}, 2, "--block"},
        {"-j without -o", {"-j", "4", "@in.wav", "@out.wav"}, 2, "add -o DIR"},
        {"bad --bits", {"--bits", "12", "@in.wav", "@out.wav"}, 2, "--bits takes"},
        {"bad --type", {"--type", "flac", "@in.wav", "-"}, 2, "--type takes wav or raw"},
        {"unknown parameter",
         {"--set", "Depth=1", "@in.wav", "@out.wav"},
         2,
         "unknown parameter 'Depth'"},
        {"missing OUT", {"@in.wav"}, 2, "missing OUT"},
        {"unknown output format", {"@in.wav", "@out.xyz"}, 2, "cannot tell the output format"},
        {"missing input", {"@none.wav", "@out.wav"}, 1, "cannot open"},
        {"damaged preset", {"--preset", "@bad.fxp", "@in.wav", "@out.wav"}, 1, "truncated"},
        {"missing plug-in",
         {"--plugin", "@none.so", "@in.wav", "@out.wav"},
         1,
         "cannot load plug-in"},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        // Only a leading @ is replaced: "@in.wav" becomes the path of in.wav in the scratch
        // folder, while "--pluign=x" passes unchanged.
        for (const std::string& a : c.args)
            args.push_back(a.rfind('@', 0) == 0 ? dir / a.substr(1) : a);
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        // A usage error must not print the whole help text after its message, so a single newline
        // is allowed.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(exists(dir / "out.wav"));
    }
    const ToolResult help = runTool({"--help"});
    // Asking for help is not an error: the text goes to standard output and the status is 0.
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Exit status: 0 when every output was written; 1 when a "
                                   "render failed"))
        << help.out;
}

} // namespace
} // namespace mellix::render::test
