// The corrupted-file campaign: copies of valid WAV, AIFF, FLAC and preset
// files, damaged in the ways disks, transfers and careless tools damage
// them, each rendered by the built mellix-render. Every run must end in one
// of two ways: exit 0 with an output that reads back with the frames the
// input holds, or exit 1 with a message, OUT as it was and nothing left
// behind. A crash, a sanitizer report, a hang, any other exit status, a
// changed input or a stray file is a failure; the damaged file is kept.
//
// Usage: mellix_corrupt_files RENDERER WORKDIR COUNT [SEED [KEEPDIR]]
#include "abi/bytes/byte_order.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Long enough for a sanitized render of the largest seed many times over.
constexpr int kTimeoutSeconds = 60;
// Frames per channel: a stereo seed holds 6000 sample values.
constexpr int kSeedFrames = 3000;
// At 44100 Hz this adds 441 frames, so an undamaged seed should render to 3441.
constexpr double kTailSeconds = 0.01;

Bytes readBytes(const fs::path& path) {
    // A file that cannot be opened reads as empty. The checks in main rely on this: a deleted OUT
    // differs from its old contents and so counts as changed.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// One valid file held in memory. The extension in its name is carried over to the damaged copy,
// and the preset flag decides whether that copy goes in through --preset or as the audio input.
struct Seed {
    std::string name;
    Bytes bytes;
    bool preset;
};

void writeAudio(const fs::path& path, int format, int channels, int rate) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write seed %s: %s\n", path.c_str(), sf_strerror(nullptr));
        // Status 2 marks a campaign that could not be set up, apart from the 1 that main returns
        // when cases failed.
        std::exit(2);
    }
    // Makes integer formats clamp out-of-range samples instead of wrapping. The signal stays
    // within 0.6 + 0.2 = 0.8, so this is only a margin.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::vector<double> samples(static_cast<std::size_t>(kSeedFrames * channels));
    // The index runs over interleaved values, so the two channels of a stereo seed differ
    // slightly. The offset changes sign every 700 values, which adds sharp steps to the sine.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            0.6 * std::sin(0.013 * static_cast<double>(i)) + ((i / 700) % 2 == 0 ? 0.2 : -0.2);
    // Takes a count of frames, not of values.
    sf_writef_double(file, samples.data(), kSeedFrames);
    sf_close(file);
}

struct Outcome {
    int status = -1; // exit status, 128 + signal, or -1 for a hang
    std::string err;
};

Outcome run(const std::vector<std::string>& args, const fs::path& errPath) {
    // execv wants mutable pointers, so argv points into these copies; the strings must not change
    // once argv is built.
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The argument vectors are ready before the fork, which leaves the child only opens, dup2 and
    // execv to do.
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent, and 127 is neither 0 nor 1, so main reports it as a failure.
        _exit(127);
    }
    // The status stays at its initial -1 until the child has been reaped in time, so the timeout
    // path returns it as it is.
    Outcome outcome;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    int status = 0;
    for (;;) {
        // Polled without blocking, because a plain waitpid could not give up on a child that
        // hangs.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // Waits for the killed child, which leaves no zombie and means its error output is
            // final before it is read.
            waitpid(pid, &status, 0);
            const Bytes err = readBytes(errPath);
            outcome.err.assign(err.begin(), err.end());
            return outcome; // a hang
        }
        usleep(2000);
    }
    // A child killed by signal 11 gives 139, and main subtracts the 128 again for its message. The
    // renderer's own fallback exit of 128 plus the signal number reads the same way.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const Bytes err = readBytes(errPath);
    outcome.err.assign(err.begin(), err.end());
    return outcome;
}

// The frames libsndfile reads from a file, counting them when the header
// leaves the total open; -1 when it is not audio.
std::int64_t readableFrames(const fs::path& path, int* channels = nullptr, int* rate = nullptr) {
    // libsndfile expects the format field to be zero when it opens a file for reading, apart from
    // raw data.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    std::int64_t frames = info.frames;
    if (channels != nullptr)
        *channels = info.channels;
    if (rate != nullptr)
        *rate = info.samplerate;
    // SF_COUNT_MAX is no real length, so the frames are read to the end and counted.
    if (frames == SF_COUNT_MAX) {
        // Room for 4096 frames of every channel, the amount each read below asks for.
        std::vector<float> scratch(4096 * static_cast<std::size_t>(std::max(info.channels, 1)));
        frames = 0;
        for (sf_count_t n = 0; (n = sf_readf_float(file, scratch.data(), 4096)) > 0;)
            frames += n;
    }
    sf_close(file);
    return frames;
}

// One way of damaging a file, chosen at random; the header (the first 64
// bytes) gets most of the attention, since that is where damage confuses.
Bytes damage(const Bytes& good, std::mt19937& rng, std::string& how) {
    // Works on a copy. The result can still equal the seed, for instance when the same bit is
    // flipped twice; the checks in main hold for an intact file too.
    Bytes b = good;
    // Gives 0 to n - 1, and 0 for n of zero, which keeps the distribution's range valid. That 0 is
    // no valid index into an empty file, so callers test for emptiness before they index.
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n == 0 ? 0 : n - 1)(rng);
    };
    // Half the draws are confined to the first 64 bytes and the other half span the whole file. In
    // a 640-byte file the header gets about 55 percent of the hits.
    auto position = [&] {
        return pick(2) == 0 ? pick(std::min<std::size_t>(64, b.size())) : pick(b.size());
    };
    switch (pick(8)) {
    case 0: { // bit flips
        const std::size_t flips = 1 + pick(8);
        for (std::size_t i = 0; i < flips && !b.empty(); ++i)
            b[position()] ^= static_cast<std::uint8_t>(1u << pick(8));
        how = "bit flips";
        break;
    }
    case 1: { // bytes set to the values parsers trip on
        const std::uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};
        const std::size_t count = 1 + pick(6);
        for (std::size_t i = 0; i < count && !b.empty(); ++i)
            b[position()] = values[pick(std::size(values))];
        how = "boundary bytes";
        break;
    }
    case 2: // cut short
        // The new length runs from 0 to one less than the old, so an empty file is a possible
        // result.
        b.resize(pick(b.size()));
        how = "truncated to " + std::to_string(b.size());
        break;
    case 3: { // a 32-bit field (a size, a count, a rate) set to an edge value
        // The last two values follow the file's own size, so the field can look plausible and
        // still be wrong.
        const std::uint32_t values[] = {0,
                                        1,
                                        0xFFFFFFFFu,
                                        0x7FFFFFFFu,
                                        0x80000000u,
                                        0xFFFFu,
                                        static_cast<std::uint32_t>(b.size()),
                                        static_cast<std::uint32_t>(b.size() * 2)};
        const std::uint32_t v = values[pick(std::size(values))];
        if (b.size() >= 4) {
            // A four-byte field in a 10-byte file can start at 0 to 6, hence the size less 3. The
            // start is also kept within the first 64 bytes.
            const std::size_t at = pick(std::min<std::size_t>(64, b.size() - 3));
            // Both byte orders are tried, since WAV keeps its sizes little-endian and AIFF
            // big-endian.
            if (pick(2) == 0)
                mellix::abi::storeBigEndian(v, b.data() + at);
            else
                mellix::abi::storeLittleEndian(v, b.data() + at);
        }
        how = "32-bit field";
        break;
    }
    case 4: { // junk appended
        const std::size_t count = 1 + pick(300);
        for (std::size_t i = 0; i < count; ++i)
            b.push_back(static_cast<std::uint8_t>(pick(256)));
        how = "junk appended";
        break;
    }
    case 5: { // a range removed
        if (b.size() > 2) {
            const std::size_t at = position();
            // Removes 1 to 64 bytes, never past the end: at position 90 of 100 the count is 1 to
            // 10.
            const std::size_t count = 1 + pick(std::min<std::size_t>(64, b.size() - at));
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                    b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + count)));
        }
        how = "range removed";
        break;
    }
    case 6: { // a range duplicated
        if (!b.empty()) {
            const std::size_t at = position();
            const std::size_t count = 1 + pick(std::min<std::size_t>(64, b.size() - at));
            // Copied out first, because a vector may not insert a range of its own elements.
            const Bytes copy(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(b.size(), at + count)));
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
        }
        how = "range duplicated";
        break;
    }
    default: { // a stretch of random bytes
        if (!b.empty()) {
            const std::size_t at = position();
            const std::size_t count = 1 + pick(32);
            // The stretch of up to 32 bytes is cut off at the end of the file, so the length does
            // not change.
            for (std::size_t i = at; i < std::min(b.size(), at + count); ++i)
                b[i] = static_cast<std::uint8_t>(pick(256));
        }
        how = "random stretch";
        break;
    }
    }
    return b;
}

bool sanitizerReport(const std::string& err) {
    // The text is searched because the exit status is not enough: a sanitizer can end a process
    // with 1, which would pass for an ordinary refusal, or print its report and let it run on.
    for (const char* mark : {"AddressSanitizer", "UndefinedBehaviorSanitizer", "LeakSanitizer",
                             "runtime error:", "ThreadSanitizer"})
        if (err.find(mark) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no set order, and main compares these lists with ==.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RENDERER WORKDIR COUNT [SEED [KEEPDIR]]\n", argv[0]);
        return 2;
    }
    const std::string renderer = fs::absolute(argv[1]).string();
    const fs::path work = fs::absolute(argv[2]);
    const long count = std::strtol(argv[3], nullptr, 10);
    // A fixed default, so runs without SEED repeat the same sequence of choices.
    const unsigned seedValue =
        argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1u;
    const fs::path keep = argc > 5 ? fs::absolute(argv[5]) : work / "failures";
    std::error_code ignored;
    // WORKDIR is emptied completely, including failures kept there by an earlier run. A KEEPDIR
    // outside it survives.
    fs::remove_all(work, ignored);
    fs::create_directories(work / "seeds");
    fs::create_directories(work / "run");
    fs::create_directories(keep);

    // The valid files every damaged copy starts from.
    struct AudioSeed {
        const char* name;
        int format;
        int channels;
    };
    const AudioSeed audioSeeds[] = {
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2},
        {"pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
        {"float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1},
        {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
        {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1},
    };
    // Cases pick seeds by position, so adding or reordering entries changes which cases a given
    // SEED produces.
    std::vector<Seed> seeds;
    for (const AudioSeed& a : audioSeeds) {
        writeAudio(work / "seeds" / a.name, a.format, a.channels, 44100);
        seeds.push_back({a.name, readBytes(work / "seeds" / a.name), false});
    }
    const fs::path goodInput = work / "seeds" / "float.wav";
    for (const char* preset : {"p.fxp", "p.fxb", "p.bin"}) {
        // The renderer writes the preset seeds itself. The .bin extension makes it save the raw
        // state chunk instead of a container.
        const Outcome o = run({renderer, "--set", "Mellix=0.4", "--set", "Output=0.7",
                               "--save-preset", (work / "seeds" / preset).string()},
                              work / "stderr");
        if (o.status != 0) {
            std::fprintf(stderr, "cannot make the preset seed %s: %s", preset, o.err.c_str());
            return 2;
        }
        seeds.push_back({preset, readBytes(work / "seeds" / preset), true});
    }

    // One generator drives every choice, so an extra draw anywhere shifts all the cases after it.
    std::mt19937 rng(seedValue);
    std::map<std::string, long> tally;
    long failures = 0;
    const Bytes sentinel{'o', 'l', 'd', ' ', 'o', 'u', 't', 'p', 'u', 't'};
    const char* outputs[] = {"out.wav", "out.flac", "out.aiff"};
    for (long i = 0; i < count; ++i) {
        const Seed& seed =
            seeds[std::uniform_int_distribution<std::size_t>(0, seeds.size() - 1)(rng)];
        std::string how;
        const Bytes damaged = damage(seed.bytes, rng, how);
        const fs::path dir = work / "run";
        // A fresh directory for each case keeps one run's leftovers out of the next one's listing.
        fs::remove_all(dir, ignored);
        fs::create_directories(dir);
        // The extension is kept because loading uses it to choose between a container and a raw
        // chunk.
        const std::string ext = fs::path(seed.name).extension().string();
        const fs::path input = dir / ("in" + ext);
        writeBytes(input, damaged);
        const fs::path out = dir / outputs[std::uniform_int_distribution<int>(0, 2)(rng)];
        const bool outExists = rng() % 2 == 0;
        if (outExists)
            writeBytes(out, sentinel);
        std::vector<std::string> args{renderer, "--quiet"};
        // Remembered because the tail changes the expected frame count; the bit depth drawn next
        // does not.
        const bool tail = rng() % 4 == 0;
        if (tail)
            args.insert(args.end(), {"--tail", std::to_string(kTailSeconds)});
        if (rng() % 3 == 0)
            args.insert(args.end(), {"--bits", "16"});
        fs::path audioIn = input;
        // For a preset case the audio is an intact copy, so the preset is the only damaged input.
        if (seed.preset) {
            fs::copy_file(goodInput, dir / "good.wav");
            audioIn = dir / "good.wav";
            args.insert(args.end(), {"--preset", input.string()});
        }
        args.insert(args.end(), {audioIn.string(), out.string()});
        // Both snapshots are taken once all the inputs and any old OUT are in place.
        const Bytes inputBefore = readBytes(audioIn);
        const std::vector<std::string> before = entries(dir);

        // The error output goes outside the run directory, where it cannot be taken for a stray
        // file.
        const Outcome o = run(args, work / "stderr");
        std::string failure;
        // The first match wins. Sanitizer reports are looked for ahead of the exit statuses, so
        // one that comes with 0 or 1 is still caught.
        if (o.status < 0)
            failure = "hang";
        else if (o.status >= 128)
            failure = "killed by signal " + std::to_string(o.status - 128);
        else if (sanitizerReport(o.err))
            failure = "sanitizer report";
        else if (o.status != 0 && o.status != 1)
            failure = "exit status " + std::to_string(o.status);
        else if (readBytes(audioIn) != inputBefore || (seed.preset && readBytes(input) != damaged))
            failure = "input changed";
        else if (o.status == 1) {
            // If no OUT existed beforehand, the comparison of listings catches one that a refused
            // run created.
            if (o.err.empty())
                failure = "refused without a message";
            else if (outExists && readBytes(out) != sentinel)
                failure = "a failed run changed OUT";
            else if (entries(dir) != before)
                failure = "a failed run left files behind";
        } else {
            int inRate = 0, outRate = 0, channels = 0;
            // The damaged input is measured, not assumed to hold kSeedFrames, since a truncated
            // file may hold fewer. An unreadable input gives -1 here and a rate of 0, so the
            // expected count is -1 and no readable output can match it.
            const std::int64_t inFrames = readableFrames(audioIn, nullptr, &inRate);
            const std::int64_t outFrames = readableFrames(out, &channels, &outRate);
            const std::int64_t expected =
                inFrames + (tail ? std::llround(kTailSeconds * inRate) : 0);
            std::vector<std::string> expectedEntries = before;
            if (!outExists)
                expectedEntries.push_back(out.filename().string());
            // Sorted again because the appended name may belong earlier in the list.
            std::sort(expectedEntries.begin(), expectedEntries.end());
            if (outFrames < 0)
                failure = "exit 0 with an unreadable output";
            else if (channels != 2 || outFrames != expected || outRate != inRate)
                failure = "exit 0 with " + std::to_string(outFrames) + " frames at " +
                          std::to_string(outRate) + " Hz, not " + std::to_string(expected) +
                          " at " + std::to_string(inRate) + " Hz";
            else if (entries(dir) != expectedEntries)
                failure = "exit 0 leaving other files behind";
        }
        // Tallied by exit status alone, so a case can count here and among the failures as well.
        ++tally[o.status == 0 ? "rendered" : o.status == 1 ? "refused" : "other"];
        if (!failure.empty()) {
            ++failures;
            // The case number keeps the names unique, and the seed's extension stays on so the
            // file can be given to the renderer again.
            const fs::path kept = keep / ("case" + std::to_string(i) + "-" + seed.name);
            writeBytes(kept, damaged);
            std::fprintf(stderr, "FAILURE case %ld (%s of %s): %s; kept as %s\n%s", i, how.c_str(),
                         seed.name.c_str(), failure.c_str(), kept.c_str(), o.err.c_str());
        }
    }
    std::printf("%ld damaged files: %ld rendered whole, %ld refused, %ld failures\n", count,
                tally["rendered"], tally["refused"], failures);
    // Only the last case's directory goes; the seeds and the kept failures stay.
    fs::remove_all(work / "run", ignored);
    return failures == 0 ? 0 : 1;
}
