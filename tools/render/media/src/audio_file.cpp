#include "media/audio_file.h"

#include "media/text_case.h"
#include "render/render_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mellix::render {

namespace {

// Spellings libsndfile does not list as a format's extension.
struct ExtensionAlias {
    const char* extension;
    int major;
};
constexpr ExtensionAlias kAliases[] = {
    {"aif", SF_FORMAT_AIFF}, {"ogg", SF_FORMAT_OGG},  {"oga", SF_FORMAT_OGG},
    {"opus", SF_FORMAT_OGG}, {"mp3", SF_FORMAT_MPEG},
};

// The major format for an extension, from the aliases and libsndfile's own
// list; `known` collects every extension for the error message.
int majorFormatFor(const std::string& ext, std::string& known) {
    int found = 0;
    auto note = [&](const std::string& name, int major) {
        if (known.find(" " + name + ",") == std::string::npos)
            known += " " + name + ",";
        if (found == 0 && ext == name)
            found = major;
    };
    for (const ExtensionAlias& alias : kAliases)
        note(alias.extension, alias.major);
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        if (info.extension != nullptr)
            note(info.extension, info.format);
    }
    return found;
}

int subtypeFor(SampleFormat format) {
    switch (format) {
    case SampleFormat::Pcm16:
        return SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::Pcm32:
        return SF_FORMAT_PCM_32;
    case SampleFormat::Float:
        return SF_FORMAT_FLOAT;
    case SampleFormat::Double:
        return SF_FORMAT_DOUBLE;
    }
    return SF_FORMAT_FLOAT;
}

const char* formatName(SampleFormat format) {
    switch (format) {
    case SampleFormat::Pcm16:
        return "16-bit";
    case SampleFormat::Pcm24:
        return "24-bit";
    case SampleFormat::Pcm32:
        return "32-bit integer";
    case SampleFormat::Float:
        return "32-bit float";
    case SampleFormat::Double:
        return "64-bit float";
    }
    return "";
}

// Formats that compress, and so take no sample format.
int lossySubtype(int major, const std::string& ext) {
    if (major == SF_FORMAT_OGG)
        return ext == "opus" ? SF_FORMAT_OPUS : SF_FORMAT_VORBIS;
    if (major == SF_FORMAT_MPEG)
        return SF_FORMAT_MPEG_LAYER_III;
    return 0;
}

// Frames a file of `format` can hold, or -1 when its sizes are 64-bit or
// it is compressed. RIFF and AIFF chunk sizes are 32-bit; the slack leaves
// room for the header.
std::int64_t frameLimit(int format, int channels) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF)
        return -1;
    std::int64_t bytes = 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        bytes = 2;
        break;
    case SF_FORMAT_PCM_24:
        bytes = 3;
        break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        bytes = 4;
        break;
    case SF_FORMAT_DOUBLE:
        bytes = 8;
        break;
    default:
        return -1;
    }
    constexpr std::int64_t kDataLimit = 0xFFFFFFFFll - (1 << 20);
    return kDataLimit / (bytes * channels);
}

int chooseFormat(const std::string& path, int channels, int sampleRate,
                 std::optional<SampleFormat> format) {
    std::string ext = lowerExtension(path);
    if (!ext.empty())
        ext.erase(0, 1); // libsndfile lists extensions without the dot
    std::string known;
    const int major = majorFormatFor(ext, known);
    if (!known.empty())
        known.pop_back();
    if (major == 0)
        throw RenderError("cannot tell the output format from the name " + path +
                          " (known extensions:" + known + ")");
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    if (const int lossy = lossySubtype(major, ext)) {
        if (format)
            throw RenderError("." + ext + " files are compressed; --bits does not apply to " +
                              path);
        info.format = major | lossy;
        if (!sf_format_check(&info))
            throw RenderError("cannot write ." + ext + " files at " + std::to_string(sampleRate) +
                              " Hz with this libsndfile");
        return info.format;
    }
    if (format) {
        info.format = major | subtypeFor(*format);
        if (!sf_format_check(&info))
            throw RenderError("." + ext + " files cannot hold " + formatName(*format) +
                              " samples (" + path + "); choose another --bits");
        return info.format;
    }
    for (SampleFormat candidate : {SampleFormat::Float, SampleFormat::Pcm24, SampleFormat::Pcm16}) {
        info.format = major | subtypeFor(candidate);
        if (sf_format_check(&info))
            return info.format;
    }
    throw RenderError("cannot write " + std::to_string(channels) + " channels at " +
                      std::to_string(sampleRate) + " Hz to ." + ext + " files");
}

} // namespace

SampleFormat parseSampleFormat(const std::string& text) {
    if (text == "16")
        return SampleFormat::Pcm16;
    if (text == "24")
        return SampleFormat::Pcm24;
    if (text == "32")
        return SampleFormat::Pcm32;
    if (text == "float")
        return SampleFormat::Float;
    if (text == "double")
        return SampleFormat::Double;
    throw RenderError("--bits takes 16, 24, 32, float or double, not '" + text + "'");
}

AudioFileReader::AudioFileReader(const std::string& inputPath) : path(inputPath) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw RenderError("cannot open " + path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw RenderError("cannot read " + path + ": it is a directory");
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        throw RenderError("cannot open " + path + ": " + std::strerror(errno));
    close(fd);
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw RenderError("cannot read " + path + " as audio: " + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2) {
        const int count = info.channels;
        sf_close(file);
        file = nullptr;
        throw RenderError(path + " has " + std::to_string(count) +
                          " channels; only mono and stereo files can be rendered");
    }
    if (info.samplerate <= 0) {
        sf_close(file);
        file = nullptr;
        throw RenderError(path + " has no valid sample rate");
    }
    if (info.frames == SF_COUNT_MAX)
        countFrames();
}

// A file that does not state its length (a FLAC stream written without its
// total, say) is counted once, so the length checks, the progress bar and the
// plot's time axis know it; then it is opened afresh for the render.
void AudioFileReader::countFrames() {
    std::vector<float> scratch(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t total = 0;
    for (sf_count_t n = 0; (n = sf_readf_float(file, scratch.data(), 4096)) > 0;)
        total += n;
    const bool readFailed = sf_error(file) != SF_ERR_NO_ERROR;
    const std::string error = sf_strerror(file);
    sf_close(file);
    SF_INFO again{};
    file = readFailed ? nullptr : sf_open(path.c_str(), SFM_READ, &again);
    if (file == nullptr)
        throw RenderError("cannot read " + path + ": " +
                          (readFailed ? error : sf_strerror(nullptr)));
    info.frames = total;
}

AudioFileReader::~AudioFileReader() {
    if (file != nullptr)
        sf_close(file);
}

std::size_t AudioFileReader::read(float* interleaved, std::size_t frames) {
    const sf_count_t n = sf_readf_float(file, interleaved, static_cast<sf_count_t>(frames));
    if (n < 0 || sf_error(file) != SF_ERR_NO_ERROR)
        throw RenderError("cannot read " + path + ": " + sf_strerror(file));
    return static_cast<std::size_t>(n);
}

std::size_t AudioFileReader::read(double* interleaved, std::size_t frames) {
    const sf_count_t n = sf_readf_double(file, interleaved, static_cast<sf_count_t>(frames));
    if (n < 0 || sf_error(file) != SF_ERR_NO_ERROR)
        throw RenderError("cannot read " + path + ": " + sf_strerror(file));
    return static_cast<std::size_t>(n);
}

AudioFileWriter::AudioFileWriter(const std::string& outputPath, int channels, int sampleRate,
                                 std::optional<SampleFormat> format)
    : path(outputPath) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = chooseFormat(path, channels, sampleRate, format);
    staged = std::make_unique<StagedFile>(path);
    file = sf_open_fd(staged->fd(), SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr)
        throw RenderError("cannot write " + path + ": " + sf_strerror(nullptr));
    // No PEAK chunk: it carries a time stamp, and equal audio must give
    // equal files. Clip rather than wrap when writing integer samples.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    maxFrames = frameLimit(info.format, channels);
    fileFormat = info.format;
}

std::string AudioFileWriter::integerFormat() const {
    switch (fileFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return formatName(SampleFormat::Pcm16);
    case SF_FORMAT_PCM_24:
        return formatName(SampleFormat::Pcm24);
    case SF_FORMAT_PCM_32:
        return formatName(SampleFormat::Pcm32);
    default:
        return "";
    }
}

AudioFileWriter::~AudioFileWriter() {
    if (file != nullptr)
        sf_close(file);
    // An uncommitted staged file removes itself.
}

void AudioFileWriter::check(sf_count_t written, std::size_t frames) {
    if (written != static_cast<sf_count_t>(frames))
        throw RenderError("cannot write " + path + ": " + sf_strerror(file));
}

void AudioFileWriter::checkLength(std::int64_t frames) const {
    if (maxFrames < 0 || frames <= maxFrames)
        return;
    const std::string ext = lowerExtension(path);
    throw RenderError(path + ": the render needs more than " + ext + " files can hold (4 GiB, " +
                      std::to_string(maxFrames) + " frames of this sample format); write .w64, " +
                      ".rf64 or .caf instead");
}

void AudioFileWriter::write(const float* interleaved, std::size_t frames) {
    framesWritten += static_cast<std::int64_t>(frames);
    checkLength(framesWritten);
    check(sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames)), frames);
}

void AudioFileWriter::write(const double* interleaved, std::size_t frames) {
    framesWritten += static_cast<std::int64_t>(frames);
    checkLength(framesWritten);
    check(sf_writef_double(file, interleaved, static_cast<sf_count_t>(frames)), frames);
}

void AudioFileWriter::commit() {
    const int result = sf_close(file);
    file = nullptr;
    if (result != 0)
        throw RenderError("cannot finish " + path + ": " + sf_error_number(result));
    staged->commit();
}

void checkOutputPath(const std::string& input, const std::string& output) {
    struct stat out {};
    if (stat(output.c_str(), &out) != 0)
        return; // does not exist yet: cannot be the input
    if (S_ISDIR(out.st_mode))
        throw RenderError("cannot write " + output + ": it is a directory");
    struct stat in {};
    if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw RenderError("refusing to overwrite the input: " + output + " is " + input);
}

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    if (fs::exists(a, ea) && fs::exists(b, eb))
        return fs::equivalent(a, b, ea);
    const fs::path x = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path y = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return ea || eb ? a == b : x == y;
}

} // namespace mellix::render
