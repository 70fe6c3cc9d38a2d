// --info names the file or bundle it loaded, absolute, and warns on standard
// error about another copy of the same plug-in where hosts search for it: a
// private HOME holding a second copy in its per-user folder, for each format.
#include "render_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

namespace fs = std::filesystem;

struct CopyCase {
    const char* name;
    std::string plugin;   // --plugin, empty for the default (the built VST 2.4)
    std::string built;    // what that loads, in the build tree
    const char* homeCopy; // where the second copy goes, under HOME
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

std::string builtVst2() {
    return (fs::path(MELLIX_RENDER_PATH).parent_path().parent_path() / "vst" / "Mellix.so")
        .string();
}

const CopyCase kCases[] = {
    {"vst2", "", builtVst2(), ".vst/Mellix.so"},
    {"vst2_in_a_subfolder", "", builtVst2(), ".vst/tallowpine/Mellix.so"},
    {"vst3", MELLIX_VST3_BUNDLE, MELLIX_VST3_BUNDLE, ".vst3/Mellix.vst3"},
    {"clap", MELLIX_CLAP_MODULE, MELLIX_CLAP_MODULE, ".clap/Mellix.clap"},
    {"lv2_bundle", MELLIX_LV2_BUNDLE, MELLIX_LV2_BUNDLE, ".lv2/mellix.lv2"},
    // A renamed bundle is the same plug-in: found by its URI.
    {"lv2_renamed_bundle", MELLIX_LV2_BUNDLE, MELLIX_LV2_BUNDLE, ".lv2/old-mellix.lv2"},
};

class PluginCopies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(PluginCopies, InfoNamesTheLoadedFileAndWarnsOfAnother) {
    const CopyCase& c = GetParam();
    ScratchDir dir;
    const std::string home = fs::canonical(dir.path).string() + "/home";
    fs::create_directories(home);
    // The LV2 path as a host's: the user's folder, then the build's bundle.
    const std::vector<std::string> environment{"HOME=" + home, "LV2_PATH=" + home +
                                                                   "/.lv2:" + lv2SearchDir() + ":" +
                                                                   MELLIX_LV2_VOCABULARY_DIR};
    std::vector<std::string> args{"--info"};
    if (!c.plugin.empty())
        args.insert(args.begin(), {"--plugin", c.plugin});
    const std::string loaded = fs::canonical(c.built).string();

    // Alone: the line names it, no warning points into the home, and the
    // loaded file is never its own other copy. (A copy installed on this
    // machine in the system folders may be reported: that is the point.)
    const ToolResult alone = runProgram(MELLIX_RENDER_PATH, args, environment);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("\nloaded from:    " + loaded + "\n"), std::string::npos) << alone.out;
    EXPECT_EQ(alone.err.find(home), std::string::npos) << alone.err;
    EXPECT_EQ(alone.err.find("search: " + loaded + " "), std::string::npos) << alone.err;

    // A second copy in the per-user folder.
    const fs::path copy = fs::path(home) / c.homeCopy;
    fs::create_directories(copy.parent_path());
    fs::copy(c.built, copy, fs::copy_options::recursive);
    const ToolResult two = runProgram(MELLIX_RENDER_PATH, args, environment);
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_NE(two.out.find("\nloaded from:    " + loaded + "\n"), std::string::npos) << two.out;
    EXPECT_NE(two.err.find("warning: another"), std::string::npos) << two.err;
    EXPECT_NE(two.err.find(copy.string() + " "), std::string::npos) << two.err;
    EXPECT_EQ(two.out.find("warning"), std::string::npos) << "warnings go to standard error";

    // Loading the home copy instead: named; the build's copy is where hosts
    // look only for LV2 (on LV2_PATH), and only there is it warned about.
    const ToolResult own =
        runProgram(MELLIX_RENDER_PATH, {"--plugin", copy.string(), "--info"}, environment);
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_NE(own.out.find("\nloaded from:    " + copy.string() + "\n"), std::string::npos)
        << own.out;
    const bool lv2 = std::string(c.name).starts_with("lv2");
    EXPECT_EQ(own.err.find(loaded + " ") != std::string::npos, lv2) << own.err;
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginCopies, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// By URI, lilv picks one of two bundles: the line says which, and the
// warning names the other.
TEST(PluginCopies, Lv2ByUriNamesTheBundleLilvChose) {
    ScratchDir dir;
    const std::string home = fs::canonical(dir.path).string() + "/home";
    const fs::path copy = fs::path(home) / ".lv2" / "mellix.lv2";
    fs::create_directories(copy.parent_path());
    fs::copy(lv2Bundle(), copy, fs::copy_options::recursive);
    const ToolResult r =
        runProgram(MELLIX_RENDER_PATH, {"--plugin", "urn:tallowpine:mellix", "--info"},
                   {"HOME=" + home, "LV2_PATH=" + home + "/.lv2:" + lv2SearchDir() + ":" +
                                        MELLIX_LV2_VOCABULARY_DIR});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string built = fs::canonical(lv2Bundle()).string();
    const bool home_chosen =
        r.out.find("\nloaded from:    " + copy.string() + "\n") != std::string::npos;
    const bool built_chosen = r.out.find("\nloaded from:    " + built + "\n") != std::string::npos;
    ASSERT_TRUE(home_chosen != built_chosen) << r.out;
    EXPECT_NE(r.err.find("warning: another bundle describes urn:tallowpine:mellix"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find((home_chosen ? built : copy.string()) + " "), std::string::npos) << r.err;
}

} // namespace
} // namespace mellix::render::test
