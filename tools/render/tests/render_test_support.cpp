/*
 * Runs programs in child processes and supplies the audio and files that the tests feed them and
 * compare. A launched tool has its streams sent to files or /dev/null, and its wait status is
 * folded into one integer. The reference render takes another path: a forked child loads the
 * plug-in library itself, processes the input in stretches split at the parameter changes, and
 * hands the samples back through a scratch file. Failures to open audio, create a scratch
 * directory or finish the reference render are thrown as std::runtime_error, while a tool's
 * failure is returned as its status.
 */
#include "render_test_support.h"

#include "support/hosts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sndfile.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace mellix::render::test {

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Output goes to files rather than pipes, so the parent can wait first and read afterwards: a
// child that prints a lot can't block on a full pipe. The scratch directory lives until the
// return, after both logs have been read.
ToolResult run(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdinPath, const std::vector<std::string>& environment) {
    ScratchDir logs;
    const std::string outPath = logs / "stdout", errPath = logs / "stderr";
    std::vector<std::string> all{program};
    std::vector<std::string> variables = environment;
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer into the strings of `all`, so that vector must not change between here
    // and execv.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // putenv keeps the pointer it is given instead of copying, hence the mutable copies in
        // `variables`, which last until execv. Being set in the child, they leave the test's own
        // environment alone.
        for (std::string& variable : variables)
            putenv(variable.data());
        // execv does not search PATH, so `program` has to be a path to the executable.
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited from
        // the test process, which exit would run and flush a second time; 127 is the shell's
        // status for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolResult result;
    // A tool returning 3 gives 3; one killed by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

} // namespace

ToolResult runTool(const std::vector<std::string>& args, const std::string& stdinPath) {
    return run(MELLIX_RENDER_PATH, args, stdinPath, {});
}

ToolResult runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
    return run(program, args, "", environment);
}

// The child is not reaped here, so the caller has to pass the returned id to waitTool.
int startTool(const std::vector<std::string>& args) {
    std::vector<std::string> all{MELLIX_RENDER_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Blocks until the child ends and reaps it, so it is good for one call per id.
int waitTool(int pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X's in place, so the string must be writable, and it holds the real
    // name only after the call.
    std::string pattern = (fs::temp_directory_path() / "mellix-render-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error code, remove_all reports filesystem errors without throwing; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

Audio makeTestAudio(int channels, std::size_t frames, int sampleRate, std::uint32_t seed) {
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = sampleRate;
    audio.samples.resize(frames * static_cast<std::size_t>(channels));
    // Xorshift stays at zero once its state is zero, so the lowest bit is forced on. An even seed
    // therefore gives the same noise as the odd one after it: 22 and 23 both start at 23.
    std::uint32_t state = seed | 1u;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        for (int ch = 0; ch < channels; ++ch) {
            // The generator advances for every channel of every frame, inside a burst or not, so
            // the noise depends on the channel count as well as the seed.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double noise = static_cast<double>(state) / 4294967296.0 - 0.5;
            const double tone = 0.4 * std::sin(6.283185307179586 * (220.0 + 110.0 * ch) * t);
            // The sign flips every 3000 frames: frame 2999 has 0.3, frame 3000 has -0.3. With 0.4
            // of tone and up to 0.5 of noise, a sample can pass full scale, to at most 1.2.
            const double step = (i / 3000) % 2 == 0 ? 0.3 : -0.3; // hard edges
            const double burst = (i % 5000) < 400 ? noise : 0.0;
            audio.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)] =
                tone + step + burst;
        }
    }
    return audio;
}

void writeWav(const std::string& path, const Audio& audio, bool asDouble) {
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.sampleRate;
    // Both formats are floating point, so samples beyond 1.0 are stored without clipping.
    info.format = SF_FORMAT_WAV | (asDouble ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    sf_writef_double(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

Audio readAudio(const std::string& path) {
    // libsndfile requires the format field to be zero when a file is opened for reading, which the
    // braces ensure.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    Audio audio;
    audio.channels = info.channels;
    audio.sampleRate = info.samplerate;
    audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // Reading as double scales integer formats to the range -1 to 1 by default, so files of
    // different sample formats can be compared.
    sf_readf_double(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

int fileFormat(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    sf_close(file);
    return info.format;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) {
    return fs::exists(path);
}

namespace {

// Drives the instance with buffers of type Sample and returns stereo whatever the input's channel
// count. `changes` must be in frame order, with no frame beyond the input plus the tail. The
// buffers start zeroed, so the tail is processed as silence.
template <typename Sample>
std::vector<double> processAll(mellix::test::Instance& instance, const Audio& input,
                               std::size_t tailFrames,
                               const std::vector<ParameterChange>& changes) {
    const std::size_t frames = input.frames() + tailFrames;
    const auto stride = static_cast<std::size_t>(input.channels);
    std::vector<Sample> inL(frames), inR(frames), outL(frames), outR(frames);
    for (std::size_t i = 0; i < input.frames(); ++i) {
        inL[i] = static_cast<Sample>(input.samples[i * stride]);
        // The last channel feeds the right side: index 1 of a stereo frame, and index 0 again for
        // mono, which puts the same signal on both sides.
        inR[i] = static_cast<Sample>(input.samples[i * stride + stride - 1]);
    }
    AEffect* fx = instance.effect();
    std::size_t done = 0;
    // Processes from `done` up to `end` in one call, or nothing if already there. With 20011
    // frames and changes at 0, 5000 and 5000, the calls cover 5000 and then 15011 frames, and both
    // changes at 5000 are set between them.
    auto processUpTo = [&](std::size_t end) {
        if (end <= done)
            return;
        Sample* in[2] = {inL.data() + done, inR.data() + done};
        Sample* out[2] = {outL.data() + done, outR.data() + done};
        const auto n = static_cast<VstInt32>(end - done);
        if constexpr (sizeof(Sample) == sizeof(float))
            fx->processReplacing(fx, in, out, n);
        else
            fx->processDoubleReplacing(fx, in, out, n);
        done = end;
    };
    for (const ParameterChange& c : changes) {
        processUpTo(c.frame);
        instance.setParameter(c.index, c.value);
    }
    processUpTo(frames);
    std::vector<double> result(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        result[2 * i] = static_cast<double>(outL[i]);
        result[2 * i + 1] = static_cast<double>(outR[i]);
    }
    return result;
}

} // namespace

// The child exits with 2 if the instance can't be made and 3 if the result can't be written; the
// parent turns any failure, a signal included, into one exception.
std::vector<double> renderDirectly(const Audio& input, const DirectRender& how) {
    ScratchDir scratch;
    const std::string resultPath = scratch / "direct.raw";
    const pid_t pid = fork();
    if (pid == 0) {
        mellix::test::Vst2Module library(mellix::test::pluginPath());
        mellix::test::Instance instance(library.entry());
        if (!instance)
            _exit(2);
        instance.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(input.sampleRate));
        for (const auto& [index, value] : how.parameters)
            instance.setParameter(index, value);
        const std::vector<double> out =
            how.doublePrecision ? processAll<double>(instance, input, how.tailFrames, how.changes)
                                : processAll<float>(instance, input, how.tailFrames, how.changes);
        std::ofstream file(resultPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size() * sizeof(double)));
        // _exit runs no destructors, so the buffered samples must be flushed by closing here. The
        // stream is tested afterwards because a failed flush shows up only then.
        file.close();
        _exit(file ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the direct render failed");
    const std::vector<std::uint8_t> bytes = readBytes(resultPath);
    std::vector<double> out(bytes.size() / sizeof(double));
    // The file holds doubles in the machine's own layout, written by a fork of this same process,
    // so a plain copy restores them exactly.
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(double));
    return out;
}

// Unlike renderDirectly, this loads the library in the calling process; it sets parameters and
// fetches the chunk but processes no audio.
std::vector<std::uint8_t> directChunk(const std::vector<std::pair<int, float>>& parameters) {
    mellix::test::Vst2Module library(mellix::test::pluginPath());
    mellix::test::Instance instance(library.entry());
    for (const auto& [index, value] : parameters)
        instance.setParameter(index, value);
    const std::vector<unsigned char> chunk = instance.chunk(false);
    return std::vector<std::uint8_t>(chunk.begin(), chunk.end());
}

std::string fakePlugin(const std::string& name) {
    return std::string(MELLIX_FAKE_PLUGIN_DIR) + "/fake_" + name + ".so";
}

std::string lv2Bundle() {
    return MELLIX_LV2_BUNDLE;
}

// The bundle path must have no trailing slash, or parent_path would give the bundle itself instead
// of the directory around it.
std::string lv2SearchDir() {
    return fs::path(MELLIX_LV2_BUNDLE).parent_path().string();
}

} // namespace mellix::render::test
