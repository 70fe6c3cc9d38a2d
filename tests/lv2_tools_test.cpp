// The built bundle through Debian's LV2 tools: the schema validator, the
// plug-in lister, and the command-line renderer compared against the VST 2.4
// module rendering the same file.
#include "formats/lv2/ports.h"
#include "model/identity.h"
#include "support/stereo_render.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace mellix::test {
namespace {

namespace fs = std::filesystem;

// A missing tool skips the test, or fails it when the build requires tools.
#define REQUIRE_TOOL(path)                                                                         \
    do {                                                                                           \
        if (!fs::exists(path)) {                                                                   \
            if (MELLIX_REQUIRE_HOST_TOOLS)                                                         \
                FAIL() << "missing host tool: " << (path);                                         \
            GTEST_SKIP() << "missing host tool: " << (path);                                       \
        }                                                                                          \
    } while (0)

// Wraps the text in single quotes so the shell passes it on as one literal word. An embedded quote
// closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct ToolRun {
    // Stays -1 when the pipe cannot be opened, so a command that never started fails the callers'
    // check for 0.
    int status = -1;
    std::string output; // stdout and stderr
};

ToolRun runTool(const std::string& command) {
    ToolRun run;
    // The command goes through the shell, which is why callers quote their paths and may put
    // VAR=value assignments in front. The redirection is appended last so that error messages land
    // in the same output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    std::size_t n;
    // Reads to end of file before closing, so the tool cannot block on a full pipe. The buffer
    // carries no terminator, hence the append by count.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    // This is a wait status rather than a bare exit code: it is 0 only when the command exited
    // normally with code 0, and a death by signal also gives a non-zero value.
    run.status = pclose(pipe);
    return run;
}

// The environment prefix that lets a tool find the bundle (and the LV2
// vocabulary, for the class label) and, under sanitizers, load the module.
std::string toolEnvironment() {
    // Both directories form one quoted word joined by a colon. The trailing space lets callers
    // append the quoted tool path directly.
    std::string env =
        "LV2_PATH=" + quoted(std::string(MELLIX_LV2_SEARCH_DIR) + ":" + MELLIX_LV2_VOCABULARY_DIR) +
        " ";
    // The tool itself is not a sanitizer build, so the runtime has to be loaded ahead of the
    // module. Leak detection is turned off because a leak report would change the tool's exit
    // status, which the tests require to be 0.
    const std::string preload = MELLIX_SANITIZER_PRELOAD;
    if (!preload.empty())
        env += "LD_PRELOAD=" + quoted(preload) + " ASAN_OPTIONS=detect_leaks=0 ";
    return env;
}

TEST(Lv2Tools, SordValidatePassesOnTheBundle) {
    // The macro returns from the function it stands in, so it must sit directly in the test body
    // and before any work that needs the tool.
    REQUIRE_TOOL(MELLIX_SORD_VALIDATE);
    std::string command = quoted(MELLIX_SORD_VALIDATE);
    std::size_t schemas = 0;
    // Walks two levels: each entry of the vocabulary directory is opened as a directory in turn,
    // and a plain file there would make the inner iterator throw. The order of the schemas on the
    // command line is unspecified.
    for (const auto& bundle : fs::directory_iterator(MELLIX_LV2_VOCABULARY_DIR))
        for (const auto& file : fs::directory_iterator(bundle.path()))
            if (file.path().extension() == ".ttl") {
                command += " " + quoted(file.path().string());
                ++schemas;
            }
    // Without this check an empty vocabulary directory would leave the bundle to be validated
    // against no schemas at all.
    ASSERT_GT(schemas, 0u) << "no LV2 schemas in " << MELLIX_LV2_VOCABULARY_DIR;
    const fs::path bundle = lv2BundlePath();
    command += " " + quoted((bundle / "manifest.ttl").string());
    command += " " + quoted((bundle / "mellix.ttl").string());
    const ToolRun run = runTool(command);
    EXPECT_EQ(run.status, 0) << run.output;
    // The summary text is checked as well as the exit status. The space before the 0 matters:
    // "Found 10 errors" does not match.
    EXPECT_NE(run.output.find("Found 0 errors"), std::string::npos) << run.output;
}

struct PortListing {
    std::vector<std::string> types;
    // One value per key: a repeated key or a continuation line overwrites the earlier value. Lists
    // such as the scale points are therefore looked up in the raw output instead.
    std::map<std::string, std::string> fields; // Symbol, Name, Minimum, ...
};

// lv2info prints "Port N:" then "Key: value" lines; further types follow
// the Type line on lines of their own.
std::map<int, PortListing> parsePorts(const std::string& text) {
    std::map<int, PortListing> ports;
    // Null until the first port header, so the lines describing the plug-in as a whole are
    // skipped. Map elements do not move on insertion, which keeps the pointer valid as ports are
    // added.
    PortListing* port = nullptr;
    std::string lastKey;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        line = line.substr(start);
        // A starts-with test. The number conversion stops at the colon, so "Port 3:" selects entry
        // 3.
        if (line.rfind("Port ", 0) == 0) {
            port = &ports[std::stoi(line.substr(5))];
            continue;
        }
        if (port == nullptr)
            continue;
        const auto colon = line.find(':');
        const bool keyed = colon != std::string::npos && line.find("://") != colon;
        const std::string key = keyed ? line.substr(0, colon) : lastKey;
        std::string value = keyed ? line.substr(colon + 1) : line;
        // For an empty or all-blank value the search returns npos; taking the smaller of that and
        // the size gives an empty string where substr would otherwise throw.
        value = value.substr(std::min(value.size(), value.find_first_not_of(' ')));
        if (key == "Type")
            port->types.push_back(value);
        else
            port->fields[key] = value;
        lastKey = key;
    }
    return ports;
}

TEST(Lv2Tools, Lv2infoListsThePorts) {
    REQUIRE_TOOL(MELLIX_LV2INFO);
    const ToolRun run = runTool(toolEnvironment() + quoted(MELLIX_LV2INFO) + " " + kLv2Uri);
    ASSERT_EQ(run.status, 0) << run.output;
    // The padding is part of lv2info's column layout, and the newline pins the end of the value,
    // so a longer name starting with Mellix would not match.
    EXPECT_NE(run.output.find("Name:              Mellix\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Class:             Dynamics Plugin\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("http://lv2plug.in/ns/lv2core#hardRTCapable"), std::string::npos)
        << run.output;

    const std::string lv2core = "http://lv2plug.in/ns/lv2core#";
    // Numbers are held as the text lv2info prints, so they are compared without parsing. Group and
    // designation go together: a row that sets one must set the other, because both are appended
    // to strings once group is non-null.
    struct Expected {
        const char* kind;
        const char* direction;
        const char* symbol;
        const char* name;
        const char* defaultValue; // null for audio ports
        const char* minimum;
        const char* maximum;
        const char* group = nullptr; // the stereo group's fragment, null for controls
        const char* designation = nullptr;
    };
    // Keyed by the port constants the code uses, which ties the indices in the bundle's
    // description to those in the header.
    const std::map<int, Expected> expected{
        {lv2::kPortStrength,
         {"ControlPort", "InputPort", "mellix", "Mellix", "0.000000", "0.000000", "1.000000"}},
        {lv2::kPortOutput,
         {"ControlPort", "InputPort", "output", "Output", "1.000000", "0.000000", "1.000000"}},
        {lv2::kPortDryWet,
         {"ControlPort", "InputPort", "drywet", "Dry/Wet", "1.000000", "0.000000", "1.000000"}},
        {lv2::kPortInLeft,
         {"AudioPort", "InputPort", "in_left", "Left In", nullptr, nullptr, nullptr, "#in",
          "left"}},
        {lv2::kPortInRight,
         {"AudioPort", "InputPort", "in_right", "Right In", nullptr, nullptr, nullptr, "#in",
          "right"}},
        {lv2::kPortOutLeft,
         {"AudioPort", "OutputPort", "out_left", "Left Out", nullptr, nullptr, nullptr, "#out",
          "left"}},
        {lv2::kPortOutRight,
         {"AudioPort", "OutputPort", "out_right", "Right Out", nullptr, nullptr, nullptr, "#out",
          "right"}},
        {lv2::kPortGainChange,
         {"ControlPort", "OutputPort", "gain_change", "Gain change", "0.000000", "-90.000000",
          "0.000000"}},
    };
    const auto ports = parsePorts(run.output);
    // Equal sizes together with the lookup of each expected index below mean that the two sets of
    // indices are the same, with no extra port.
    ASSERT_EQ(ports.size(), expected.size()) << run.output;
    for (const auto& [index, e] : expected) {
        SCOPED_TRACE("port " + std::to_string(index));
        ASSERT_EQ(ports.count(index), 1u);
        const PortListing& p = ports.at(index);
        std::vector<std::string> types{lv2core + e.kind, lv2core + e.direction};
        std::vector<std::string> listed = p.types;
        // The listing order of a port's types carries no meaning, so both sides are sorted. A
        // third type on a port would still fail the comparison.
        std::sort(types.begin(), types.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, types);
        // Returns a visible placeholder for a missing field, so the comparison fails with a
        // readable message where at() would throw.
        auto field = [&p](const char* key) {
            const auto it = p.fields.find(key);
            return it != p.fields.end() ? it->second : std::string("(none)");
        };
        EXPECT_EQ(field("Symbol"), e.symbol);
        EXPECT_EQ(field("Name"), e.name);
        if (e.defaultValue != nullptr) {
            EXPECT_EQ(field("Minimum"), e.minimum);
            EXPECT_EQ(field("Maximum"), e.maximum);
            EXPECT_EQ(field("Default"), e.defaultValue);
        }
        if (e.group != nullptr) {
            EXPECT_EQ(field("Group"), std::string(kLv2Uri) + e.group);
            EXPECT_EQ(field("Designation"),
                      std::string("http://lv2plug.in/ns/ext/port-groups#") + e.designation);
        }
    }
    // The landmarks hosts offer, labelled with the other formats' texts.
    for (const char* point : {"0.501187205 = \"-6.0 dB\"", "0.0 = \"-inf dB\"", "1.0 = \"0.0 dB\"",
                              "0.5 = \"50 %\"", "1.0 = \"100 % wet\""})
        EXPECT_NE(run.output.find(point), std::string::npos) << point << "\n" << run.output;
}

constexpr int kWavRate = 48000;

bool writeWav(const fs::path& path, const Stereo<float>& s) {
    SF_INFO info{};
    info.samplerate = kWavRate;
    info.channels = 2;
    // Float samples are stored without quantisation, which the bit-exact comparison later depends
    // on.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> frames;
    // Interleaves the channels as left 0, right 0, left 1, right 1. The right channel must be at
    // least as long as the left, whose length sets the frame count.
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        frames.push_back(s.left[i]);
        frames.push_back(s.right[i]);
    }
    const auto count = static_cast<sf_count_t>(s.left.size());
    // The count is in frames, not samples: 6000 frames take 12000 floats.
    const bool ok = sf_writef_float(file, frames.data(), count) == count;
    // The close comes first in the condition so that the file is closed even after a short write.
    return sf_close(file) == 0 && ok;
}

// The file's two channels, or nothing if it is not a 2-channel float WAV at
// the test rate.
Stereo<float> readWav(const fs::path& path) {
    // libsndfile expects the format field to be zero when opening a file for reading, so the
    // structure is cleared first.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    Stereo<float> s;
    if (info.channels == 2 && info.samplerate == kWavRate &&
        info.format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT)) {
        std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
        const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
        // Copies only the frames actually read, so a truncated file gives shorter channels and not
        // a tail of zeros.
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            s.left.push_back(frames[2 * i]);
            s.right.push_back(frames[2 * i + 1]);
        }
    }
    sf_close(file);
    return s;
}

struct ApplyCase {
    const char* name;
    bool setControls; // otherwise lv2apply runs the port defaults
    // Used for the VST render in both cases, so the Defaults row has to repeat the port defaults:
    // 0, 1 and 1.
    float strength, output, dryWet;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << c.name;
}

class Lv2Apply : public ::testing::TestWithParam<ApplyCase> {};

// lv2apply (lilv 0.24) runs the plug-in one frame per run, so the VST 2.4
// render uses one-frame blocks too. The control values are exact in decimal
// so that the tool's parsing cannot round them differently.
TEST_P(Lv2Apply, RenderMatchesVst) {
    REQUIRE_TOOL(MELLIX_LV2APPLY);
    const ApplyCase& c = GetParam();
    // The case name and process id keep runs that happen side by side from sharing files.
    const fs::path dir =
        fs::path(::testing::TempDir()) / (std::string("mellix_lv2apply_") + c.name + "_" +
                                          std::to_string(static_cast<long>(getpid())));
    fs::create_directories(dir);
    const fs::path in = dir / "in.wav";
    const fs::path out = dir / "out.wav";
    const Stereo<float> signal = testSignal(6000, 777);
    ASSERT_TRUE(writeWav(in, signal));

    std::string command = toolEnvironment() + quoted(MELLIX_LV2APPLY) + " -i " +
                          quoted(in.string()) + " -o " + quoted(out.string());
    if (c.setControls) {
        std::ostringstream controls;
        // Addresses the ports by symbol. The Controls case yields " -c mellix 0.75 -c output 0.5
        // -c drywet 0.625".
        controls << " -c mellix " << c.strength << " -c output " << c.output << " -c drywet "
                 << c.dryWet;
        command += controls.str();
    }
    command += std::string(" ") + kLv2Uri;
    const ToolRun run = runTool(command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.output;

    Vst2Module vst(pluginPath());
    ASSERT_TRUE(vst.loaded()) << vst.error();
    // The VST render takes its input from the written file, so both hosts start from the same
    // samples. The length check then catches a file that readWav turned down, which would come
    // back empty.
    const Stereo<float> fromFile = readWav(in);
    ASSERT_EQ(fromFile.left.size(), signal.left.size());
    const Stereo<float> expected =
        renderVst(vst, static_cast<float>(kWavRate), fromFile,
                  evenBlocks(fromFile.left.size(), 1, c.strength, c.output, c.dryWet));
    EXPECT_EQ(bitDifference(expected, readWav(out)), "");
    // A failed ASSERT above returns before this and leaves the files in place; a failed EXPECT
    // does not.
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2Apply,
                         ::testing::Values(ApplyCase{"Defaults", false, 0.0f, 1.0f, 1.0f},
                                           ApplyCase{"Controls", true, 0.75f, 0.5f, 0.625f}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mellix::test
