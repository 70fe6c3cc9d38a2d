// Helpers for the renderer's end-to-end tests: running the built
// mellix-render, making and reading audio files, a scratch directory, and the
// reference render done by driving the plug-in library directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mellix::render::test {

struct ToolResult {
    int status = -1; // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

// Runs mellix-render with `args`, standard input read from `stdinPath`
// (else /dev/null) and standard output kept whole as bytes.
ToolResult runTool(const std::vector<std::string>& args, const std::string& stdinPath = "");
// As runTool, for another build of the renderer (`program`), with
// `environment` ("NAME=VALUE" each) added to the test's own.
ToolResult runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment);

// Starts mellix-render with `args` and returns at once: its process id.
// Output is thrown away; waitTool gives the status as runTool does.
int startTool(const std::vector<std::string>& args);
int waitTool(int pid);

// A fresh directory, removed with everything in it at destruction.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Names of every entry, hidden ones too, sorted.
    std::vector<std::string> entries() const;
    std::string path;
};

struct Audio {
    int channels = 2;
    int sampleRate = 44100;
    std::vector<double> samples; // interleaved
    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// Test material: tones, a step and noise bursts, different in each channel.
Audio makeTestAudio(int channels, std::size_t frames, int sampleRate, std::uint32_t seed);
// Writes 32-bit float (or 64-bit float when `asDouble`) WAV files.
void writeWav(const std::string& path, const Audio& audio, bool asDouble);
Audio readAudio(const std::string& path);
// libsndfile's format code of a file (major format | subtype).
int fileFormat(const std::string& path);

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool exists(const std::string& path);

// A parameter set between two processing calls, before `frame`.
struct ParameterChange {
    std::size_t frame;
    int index;
    float value;
};

struct DirectRender {
    bool doublePrecision = false;
    std::vector<std::pair<int, float>> parameters;
    std::size_t tailFrames = 0;
    std::vector<ParameterChange> changes; // by frame
};

// Processes `input` through the plug-in library in a child process of its
// own (the noise counters are process-wide): stereo output, interleaved.
// One call per stretch between changes, the changes set between them.
std::vector<double> renderDirectly(const Audio& input, const DirectRender& how);

// The plug-in's chunk after setting `parameters`, asked of the library.
std::vector<std::uint8_t> directChunk(const std::vector<std::pair<int, float>>& parameters);

// The paths of the fake plug-ins, by name (no_entry, null, bad_magic, ...).
std::string fakePlugin(const std::string& name);

// The built LV2 bundle directory, and the directory holding it (an LV2_PATH).
std::string lv2Bundle();
std::string lv2SearchDir();

} // namespace mellix::render::test
