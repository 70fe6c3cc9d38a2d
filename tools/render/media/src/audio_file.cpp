/*
 * Wraps libsndfile's C calls in a reader and a writer that throw instead of returning error codes.
 * The reader keeps its own descriptor, gives libsndfile duplicates of it, and passes what both
 * read() overloads get through counted(). The writer settles the format, stages a temporary file,
 * and counts frames as they are written. Its finish() closes that file, adjusts some float headers
 * and compares what reads back with the count; commit() finishes before it moves the result into
 * place. The helpers ahead of the classes choose a format and work out what it can store.
 */
#include "media/audio_file.h"

#include "aiff_short_float.h"
#include "media/declared_length.h"
#include "media/float_wav_header.h"
#include "media/text_case.h"
#include "render/render_error.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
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
// These are looked at before libsndfile's own list and the first match wins, so they decide for
// the names they hold. The three Ogg spellings share one major format; lossySubtype() tells opus
// from the other two.
constexpr ExtensionAlias kAliases[] = {
    {"aif", SF_FORMAT_AIFF}, {"ogg", SF_FORMAT_OGG},  {"oga", SF_FORMAT_OGG},
    {"opus", SF_FORMAT_OGG}, {"mp3", SF_FORMAT_MPEG},
};

// The major format for an extension, from the aliases and libsndfile's own
// list; `known` collects every extension for the error message.
int majorFormatFor(const std::string& ext, std::string& known) {
    int found = 0;
    auto note = [&](const std::string& name, int major) {
        // The space before and the comma after make this match whole names: " aif," is not found
        // inside " aiff,".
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
        // The field carries the list index into the call, which replaces it with the format's
        // code.
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        if (info.extension != nullptr)
            note(info.extension, info.format);
    }
    return found;
}

// Size of one sample of one channel; checkWholeFrames() multiplies it by the channel count. The
// return after the switch is reached only by a value outside the enumeration.
std::uint64_t bytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::Pcm16:
        return 2;
    case SampleFormat::Pcm24:
        return 3;
    case SampleFormat::Pcm32:
    case SampleFormat::Float:
        return 4;
    case SampleFormat::Double:
        return 8;
    }
    return 4;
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
    // 0 means no compressed subtype, and chooseFormat() tests it as false. FLAC ends up there too:
    // it is lossless and does take a sample format.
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
    // The slack is 1 MiB, so 4293918719 bytes are left for audio. Stereo float takes 4 * 2 = 8
    // bytes a frame, which gives 536739839 frames; the division rounds down, so a partial frame is
    // not counted.
    constexpr std::int64_t kDataLimit = 0xFFFFFFFFll - (1 << 20);
    return kDataLimit / (bytes * channels);
}

constexpr int kOpusRates[] = {8000, 12000, 16000, 24000, 48000};

// The rate as a file of `format` stores it and reads it back: written to
// memory through libsndfile and opened again.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    // One position serves reading and writing, as in a file, and it may lie past the end after a
    // seek.
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? m->at
                            : whence == SEEK_END ? static_cast<sf_count_t>(m->bytes.size())
                                                 : 0;
    // Held at the start but not at the end. Past the end a read gives 0 bytes, and a write first
    // fills the gap with zeros.
    m->at = std::max<sf_count_t>(0, base + offset);
    return m->at;
}
sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    // With 44 bytes held and the position at 40, a request for 10 gives 4. Past the end the
    // difference is negative, and the outer max turns it into 0.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->at));
    if (n > 0)
        std::memcpy(out, m->bytes.data() + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return n;
}
sf_count_t memoryWrite(const void* in, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(m->at + count);
    // The buffer grows only when a write runs past its end and is not cut otherwise, so a header
    // rewritten at position 0 when the file is closed keeps the audio behind it.
    if (m->bytes.size() < end)
        m->bytes.resize(end);
    if (count > 0)
        std::memcpy(m->bytes.data() + m->at, in, static_cast<std::size_t>(count));
    m->at += count;
    return count;
}
sf_count_t memoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

// Finds the rate by trial, so no table of each format's header fields is needed. The result is 0
// when the file cannot be created or opened again, and checkRateStored() treats that as a rate
// that is not kept.
int storedRate(int format, int channels, int sampleRate) {
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile memory;
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (out == nullptr)
        return 0;
    sf_command(out, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const std::vector<double> silence(static_cast<std::size_t>(channels), 0.0);
    sf_writef_double(out, silence.data(), 1);
    sf_close(out);
    // Back to the start, so that the second open meets the header first.
    memory.at = 0;
    // Left zeroed because libsndfile works out the format itself only when the field is 0. A raw
    // file has no header to work from, which is why checkRateStored() returns before coming here
    // for one.
    SF_INFO back{};
    SNDFILE* in = sf_open_virtual(&io, SFM_READ, &back, &memory);
    if (in == nullptr)
        return 0;
    sf_close(in);
    return back.samplerate;
}

// Tries the rate before an output file exists. A rate that the header would round or cut to a
// narrower field then fails at once, not after the whole render when finish() compares the rates.
void checkRateStored(int format, int channels, int sampleRate, const std::string& path,
                     const std::string& ext) {
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW)
        return; // a raw file stores no rate
    const int stored = storedRate(format, channels, sampleRate);
    if (stored == sampleRate)
        return;
    throw RenderError(
        "cannot write " + path + ": ." + ext + " files cannot store a rate of " +
        std::to_string(sampleRate) + " Hz exactly" +
        (stored > 0 ? " (it would read back as " + std::to_string(stored) + " Hz)" : "") +
        "; write .wav, .w64 or .caf, or resample the input");
}

// Goes from the name to libsndfile's format word, major | subtype, and throws for a combination
// that cannot be written. A sample format that was asked for is used or refused, but not swapped
// for another.
int chooseFormat(const std::string& path, int channels, int sampleRate,
                 std::optional<SampleFormat> format, const std::string& standardOutputType) {
    std::string ext = lowerExtension(path);
    if (!ext.empty())
        ext.erase(0, 1); // libsndfile lists extensions without the dot
    std::string known;
    int major = majorFormatFor(ext, known);
    if (!known.empty())
        known.pop_back();
    // "-" has no extension to go by, so the type given for standard output replaces whatever the
    // lookup found. For any other path standardOutputType is not looked at.
    if (path == "-") {
        if (standardOutputType != "wav" && standardOutputType != "raw")
            throw UsageError("--type takes wav or raw, not '" + standardOutputType + "'");
        ext = standardOutputType;
        major = standardOutputType == "raw" ? SF_FORMAT_RAW : SF_FORMAT_WAV;
    }
    if (major == 0)
        throw UsageError("cannot tell the output format from the name " + path +
                         " (known extensions:" + known + ")");
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    // Compressed formats return inside this block without the trial in checkRateStored(); finish()
    // still compares their rate with the one asked for.
    if (const int lossy = lossySubtype(major, ext)) {
        if (format)
            throw RenderError("." + ext + " files are compressed; --bits does not apply to " +
                              path);
        info.format = major | lossy;
        // Tested ahead of the general check so that the message can list the rates. An input at
        // 44100 Hz, for example, stops here.
        if (lossy == SF_FORMAT_OPUS && std::find(std::begin(kOpusRates), std::end(kOpusRates),
                                                 sampleRate) == std::end(kOpusRates))
            throw RenderError("cannot write " + path + " at " + std::to_string(sampleRate) +
                              " Hz: Opus takes 8000, 12000, 16000, 24000 or 48000 Hz; resample "
                              "the input or write another format");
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
        checkRateStored(info.format, channels, sampleRate, path, ext);
        return info.format;
    }
    // The first sample format the file type can hold is taken: .wav gets float, while .flac, which
    // has no float samples, gets 24-bit. A rate that cannot be stored throws at that candidate and
    // does not move on to the next.
    for (SampleFormat candidate : {SampleFormat::Float, SampleFormat::Pcm24, SampleFormat::Pcm16}) {
        info.format = major | subtypeFor(candidate);
        if (sf_format_check(&info)) {
            checkRateStored(info.format, channels, sampleRate, path, ext);
            return info.format;
        }
    }
    throw RenderError("cannot write " + std::to_string(channels) + " channels at " +
                      std::to_string(sampleRate) + " Hz to ." + ext + " files");
}

} // namespace

SampleFormat parseSampleFormat(const std::string& text) {
    // The match is exact, case included. "32" means integer samples; 32-bit floating point is
    // spelled "float".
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
    throw UsageError("--bits takes 16, 24, 32, float or double, not '" + text + "'");
}

AudioFileReader::AudioFileReader(const std::string& inputPath,
                                 std::optional<RawInputFormat> rawInput)
    : path(inputPath), shownName(inputPath == "-" ? "standard input" : inputPath), raw(rawInput) {
    if (path == "-") {
        descriptor = spoolStandardInput();
    } else {
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            throw RenderError("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (fstat(descriptor, &st) != 0) {
        close(descriptor);
        throw RenderError("cannot open " + shownName + ": " + std::strerror(errno));
    }
    // open() succeeds on a directory when it is only to be read, so it has to be caught
    // separately.
    if (S_ISDIR(st.st_mode)) {
        close(descriptor);
        throw RenderError("cannot read " + shownName + ": it is a directory");
    }
    // The destructor does not run for an object whose constructor throws, so the handle and the
    // descriptor are released here by hand.
    try {
        // Only a regular file has a size worth measuring; a pipe or a device does not. Standard
        // input has been spooled into a regular file by now, so it goes through the same checks.
        if (raw && S_ISREG(st.st_mode))
            checkWholeFrames(static_cast<std::uint64_t>(st.st_size));
        if (!raw && S_ISREG(st.st_mode))
            if (const auto cut = truncatedData(descriptor, static_cast<std::uint64_t>(st.st_size)))
                throw RenderError(shownName + " is cut short: its header declares " +
                                  std::to_string(cut->declared) + " bytes of audio, " +
                                  std::to_string(cut->available) + " follow");
        openAudio();
    } catch (...) {
        if (file != nullptr)
            sf_close(file);
        close(descriptor);
        throw;
    }
}

// Standard input is copied whole into a temporary file (removed at once, so
// nothing is left behind), which every format can then seek in.
int AudioFileReader::spoolStandardInput() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mellix-render-stdin-XXXXXX";
    // mkstemp() fills in the X characters in place, so pattern then holds the real name for
    // unlink(). The data stays readable through the descriptor until that is closed.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw RenderError("cannot keep standard input: " + std::string(std::strerror(errno)));
    unlink(pattern.c_str());
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, because close() may change errno before the message is built.
            const int error = errno;
            close(fd);
            throw RenderError("cannot read standard input: " + std::string(std::strerror(error)));
        }
        if (n == 0)
            break;
        // write() may take fewer bytes than it is offered, so the rest is offered again from where
        // it stopped. A return of 0 counts as a failure; otherwise the loop could go on for ever.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int error = errno;
                close(fd);
                throw RenderError("cannot keep standard input: " +
                                  std::string(std::strerror(error)));
            }
            done += w;
        }
    }
    return fd;
}

// Raw samples carry no length: a file that is not a whole number of frames
// was cut off, and its last frame would be read as something else.
void AudioFileReader::checkWholeFrames(std::uint64_t bytes) const {
    // Stereo 24-bit samples make 2 * 3 = 6 bytes a frame: 6000 bytes pass as 1000 frames, while
    // 6002 leave a remainder of 2 and are refused.
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(raw->channels) * bytesPerSample(raw->samples);
    if (bytes % frameBytes != 0)
        throw RenderError(shownName + " is not a whole number of frames: " + std::to_string(bytes) +
                          " bytes of " + std::to_string(raw->channels) + "-channel samples of " +
                          std::to_string(bytesPerSample(raw->samples)) + " bytes");
}

void AudioFileReader::openAudio(bool counting) {
    // libsndfile reads from the descriptor's offset and closes what it is
    // given: it gets a copy, at the start.
    const int copy = dup(descriptor);
    if (copy < 0 || lseek(copy, 0, SEEK_SET) != 0) {
        if (copy >= 0)
            close(copy);
        throw RenderError("cannot read " + shownName + ": " + std::strerror(errno));
    }
    info = SF_INFO{};
    // Only raw input has its layout stated beforehand; otherwise the format stays 0 and libsndfile
    // fills info from the header. Raw samples are taken with the low byte first, whatever the
    // machine's own order.
    if (raw) {
        info.samplerate = raw->sampleRate;
        info.channels = raw->channels;
        info.format = SF_FORMAT_RAW | subtypeFor(raw->samples) | SF_ENDIAN_LITTLE;
    }
    // SF_TRUE hands the duplicate over, to be closed with the SNDFILE, so our own descriptor stays
    // open for a second pass.
    file = sf_open_fd(copy, SFM_READ, &info, SF_TRUE);
    if (file == nullptr)
        throw RenderError("cannot read " + shownName + " as audio: " + sf_strerror(nullptr));
    // From here on a throw leaves file open for the constructor's catch block to close. This test
    // has to come before countFrames(), which sizes its buffer by the channel count.
    if (info.channels < 1 || info.channels > 2)
        throw RenderError(shownName + " has " + std::to_string(info.channels) +
                          " channels; only mono and stereo files can be rendered");
    if (info.samplerate <= 0)
        throw RenderError(shownName + " has no valid sample rate");
    exactLength = (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    // SF_COUNT_MAX is libsndfile's mark for an unknown length. On the second open `counting` is
    // true, which keeps openAudio() and countFrames() from calling each other without end. The
    // mark then passes the test for empty files below, and countFrames() puts the real total in
    // its place.
    if (info.frames == SF_COUNT_MAX && !counting)
        countFrames();
    if (info.frames <= 0)
        throw RenderError(shownName + " holds no audio frames; there is nothing to render");
}

// A file that does not state its length (a FLAC stream written without its
// total, say) is counted once, so the length checks, the progress bar and the
// plot's time axis know it; then it is opened afresh for the render.
void AudioFileReader::countFrames() {
    std::vector<float> scratch(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t total = 0;
    for (sf_count_t n = 0; (n = sf_readf_float(file, scratch.data(), 4096)) > 0;)
        total += n;
    // Reading stops both at the end and on an error, so the error state tells a complete count
    // from a broken one. It and its text are fetched before the handle is closed.
    const bool readFailed = sf_error(file) != SF_ERR_NO_ERROR;
    const std::string error = sf_strerror(file);
    sf_close(file);
    // Cleared at once, so that the constructor's catch block does not close the handle a second
    // time if one of the next steps throws.
    file = nullptr;
    if (readFailed)
        throw RenderError("cannot read " + shownName + ": " + error);
    openAudio(true);
    // Set after openAudio(), which resets info and would wipe out an earlier value.
    info.frames = total;
    if (total <= 0)
        throw RenderError(shownName + " holds no audio frames; there is nothing to render");
}

AudioFileReader::~AudioFileReader() {
    if (file != nullptr)
        sf_close(file);
    if (descriptor >= 0)
        close(descriptor);
}

std::size_t AudioFileReader::counted(sf_count_t n) {
    if (n < 0 || sf_error(file) != SF_ERR_NO_ERROR)
        throw RenderError("cannot read " + shownName + ": " + sf_strerror(file));
    framesRead += n;
    // A short read alone is accepted; the error is a read of 0 with frames still owed. If 1000
    // frames are stated and 900 arrive, the read after those returns 0 and throws. An estimated
    // length may be missed without an error.
    if (n == 0 && exactLength && framesRead < info.frames)
        throw RenderError("cannot read " + shownName + ": it ended after " +
                          std::to_string(framesRead) + " of its " + std::to_string(info.frames) +
                          " frames (damaged, or changed while being read)");
    return static_cast<std::size_t>(n);
}

std::size_t AudioFileReader::read(float* interleaved, std::size_t frames) {
    return counted(sf_readf_float(file, interleaved, static_cast<sf_count_t>(frames)));
}

std::size_t AudioFileReader::read(double* interleaved, std::size_t frames) {
    return counted(sf_readf_double(file, interleaved, static_cast<sf_count_t>(frames)));
}

AudioFileWriter::AudioFileWriter(const std::string& outputPath, int channels, int sampleRate,
                                 std::optional<SampleFormat> format,
                                 const std::string& standardOutputType)
    : path(outputPath), channelCount(channels), rate(sampleRate) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    // The name, sample format and rate are settled before the temporary file is made, so refusing
    // one of them leaves nothing to remove.
    info.format = chooseFormat(path, channels, sampleRate, format, standardOutputType);
    staged = std::make_unique<StagedFile>(path);
    // SF_FALSE leaves the descriptor with the staged file, which closes it itself. If this open
    // fails, destroying `staged` removes the temporary file.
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
    // Float and compressed subtypes give an empty string, which also switches off the test in
    // refuseNonFinite().
    default:
        return "";
    }
}

std::string AudioFileWriter::sampleDescription() const {
    const std::string integer = integerFormat();
    if (!integer.empty())
        return integer;
    switch (fileFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
        return formatName(SampleFormat::Float);
    case SF_FORMAT_DOUBLE:
        return formatName(SampleFormat::Double);
    default:
        // Reached for compressed files. The extension stands in for a sample format, since these
        // have no fixed sample size to report.
        return lowerExtension(path).empty() ? "compressed" : lowerExtension(path);
    }
}

AudioFileWriter::~AudioFileWriter() {
    if (file != nullptr)
        sf_close(file);
    // An uncommitted staged file removes itself.
}

void AudioFileWriter::check(sf_count_t written, std::size_t frames) {
    // libsndfile returns the number of frames it wrote, so a full disk, for one, shows as a
    // smaller count.
    if (written != static_cast<sf_count_t>(frames))
        throw RenderError("cannot write " + path + ": " + sf_strerror(file));
}

void AudioFileWriter::checkLength(std::int64_t frames) const {
    // A length of exactly maxFrames still passes. write() asks with its running total, but a
    // caller that knows the length can ask before rendering anything.
    if (maxFrames < 0 || frames <= maxFrames)
        return;
    const std::string ext = lowerExtension(path);
    throw RenderError(path + ": the render needs more than " + ext + " files can hold (4 GiB, " +
                      std::to_string(maxFrames) + " frames of this sample format); write .w64, " +
                      ".rf64 or .caf instead");
}

// An integer file has no code for NaN or infinity: libsndfile would write
// something else, or fail without saying why.
template <typename Sample>
void AudioFileWriter::refuseNonFinite(const Sample* interleaved, std::size_t frames) {
    const std::string integer = integerFormat();
    if (integer.empty())
        return;
    const std::size_t count = frames * static_cast<std::size_t>(channelCount);
    // The message counts frames from 0 over the whole output: with 512 stereo frames already
    // written, sample i = 5 is in frame 512 + 5 / 2 = 514. This holds only while framesWritten has
    // not yet been moved on for this block.
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(interleaved[i]))
            throw RenderError(
                "cannot write " + path + ": output frame " +
                std::to_string(framesWritten + static_cast<std::int64_t>(i) / channelCount) +
                " is NaN or infinite (from the input, or the plug-in), and a " + integer +
                " file holds only finite samples; write floats (--bits float) to keep them");
}

void AudioFileWriter::write(const float* interleaved, std::size_t frames) {
    // The order matters: the samples are tested against the old frame count, then the new total
    // against the limit, and only then is the block written. A block that fails either test puts
    // nothing in the file.
    refuseNonFinite(interleaved, frames);
    framesWritten += static_cast<std::int64_t>(frames);
    checkLength(framesWritten);
    check(sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames)), frames);
}

void AudioFileWriter::write(const double* interleaved, std::size_t frames) {
    refuseNonFinite(interleaved, frames);
    framesWritten += static_cast<std::int64_t>(frames);
    checkLength(framesWritten);
    check(sf_writef_double(file, interleaved, static_cast<sf_count_t>(frames)), frames);
}

void AudioFileWriter::finish() {
    // The file is already closed, so commit() can follow a separate finish() without closing it
    // twice.
    if (file == nullptr)
        return;
    // Closing writes out what is still buffered and the final header, so its result can be the
    // first sign of a failed write. The handle is cleared before the test so that the destructor
    // leaves it alone.
    const int result = sf_close(file);
    file = nullptr;
    if (result != 0)
        throw RenderError("cannot finish " + path + ": " + sf_error_number(result));
    const int major = fileFormat & SF_FORMAT_TYPEMASK;
    const int subtype = fileFormat & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_RAW)
        return; // nothing in it says what it holds
    // Done before the file is read back, so that the comparison below covers the rewritten header
    // as well.
    if (major == SF_FORMAT_WAV && (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE))
        extendFloatWavHeader(staged->tempPath());
    // Opens the file afresh by its temporary name and keeps only what its header tells; the
    // samples are not compared.
    auto readBack = [&] {
        SF_INFO back{};
        SNDFILE* again = sf_open(staged->tempPath().c_str(), SFM_READ, &back);
        if (again == nullptr)
            throw RenderError("cannot write " + path + ": the file written cannot be read back (" +
                              sf_strerror(nullptr) + ")");
        sf_close(again);
        return back;
    };
    SF_INFO back = readBack();
    // For one stereo float frame, framesWritten is 1, the file reads back as 4 and a frame is 4 *
    // 2 = 8 bytes, so the audio is cut to 8 bytes. If the trim declines, `back` keeps the larger
    // count and the comparison below throws.
    if (major == SF_FORMAT_AIFF && (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) &&
        back.frames > framesWritten) {
        const std::int64_t bytes = (subtype == SF_FORMAT_FLOAT ? 4 : 8) * channelCount;
        if (trimAiffFrames(staged->tempPath(), framesWritten, bytes))
            back = readBack();
    }
    // Compressed files are read back only for their rate and channels: their
    // frame counts are the decoder's.
    const bool exact = major != SF_FORMAT_MPEG && major != SF_FORMAT_OGG;
    if (back.samplerate != rate || back.channels != channelCount ||
        (exact && back.frames != framesWritten))
        throw RenderError("cannot write " + path + ": the file written reads back as " +
                          std::to_string(back.frames) + " frames of " +
                          std::to_string(back.channels) + " channels at " +
                          std::to_string(back.samplerate) + " Hz, not " +
                          std::to_string(framesWritten) + " of " + std::to_string(channelCount) +
                          " at " + std::to_string(rate) + " Hz");
}

void AudioFileWriter::commit() {
    // Throws when the file does not read back as written, in which case the move is not reached
    // and an older file at the target stays as it was.
    finish();
    staged->commit();
}

void checkOutputPath(const std::string& input, const std::string& output) {
    if (output == "-" || input == "-")
        return; // standard output is never the input's file
    struct stat out {};
    if (stat(output.c_str(), &out) != 0)
        return; // does not exist yet: cannot be the input
    if (S_ISDIR(out.st_mode))
        throw RenderError("cannot write " + output + ": it is a directory");
    struct stat in {};
    // stat() follows symbolic links, and device and inode together identify a file, so the input
    // is recognised under another spelling, through a link or as a hard link. An input that does
    // not exist passes here.
    if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw RenderError("refusing to overwrite the input: " + output + " is " + input);
}

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    // When both exist the file system decides, so two different names for one file count as the
    // same.
    if (fs::exists(a, ea) && fs::exists(b, eb))
        return fs::equivalent(a, b, ea);
    // weakly_canonical() resolves the part of a path that exists and tidies the rest as text, so
    // "./a.wav" and "a.wav" agree before either is written. If resolving ends in an error, only
    // identical spellings count as the same file.
    const fs::path x = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path y = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return ea || eb ? a == b : x == y;
}

} // namespace mellix::render
