// Audio files through libsndfile: reading whatever it reads, and writing in
// the format named by the file's extension, through a staged file so that
// nothing appears at the target until the whole file is written.
#pragma once

#include "media/audio_stream.h"
#include "media/staged_file.h"

#include <memory>
#include <optional>
#include <sndfile.h>
#include <string>

namespace mellix::render {

// --bits: the sample format of the output.
enum class SampleFormat { Pcm16, Pcm24, Pcm32, Float, Double };
// Parses "16", "24", "32", "float" or "double"; throws RenderError.
SampleFormat parseSampleFormat(const std::string& text);

class AudioFileReader : public AudioSource {
  public:
    // Opens `path`; throws RenderError for a missing, unreadable or
    // non-audio file, and for more than two channels.
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader() override;
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int channels() const override { return info.channels; }
    double sampleRate() const override { return info.samplerate; }
    std::int64_t frames() const override { return info.frames; }
    std::size_t read(float* interleaved, std::size_t frames) override;
    std::size_t read(double* interleaved, std::size_t frames) override;

  private:
    void countFrames();

    std::string path;
    SF_INFO info{};
    SNDFILE* file = nullptr;
};

class AudioFileWriter : public AudioSink {
  public:
    // Prepares `path` (format from its extension, sample format from
    // `format`, or the best the format holds when none is asked for);
    // throws RenderError before anything is written.
    AudioFileWriter(const std::string& path, int channels, int sampleRate,
                    std::optional<SampleFormat> format);
    ~AudioFileWriter() override;
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, std::size_t frames) override;
    void write(const double* interleaved, std::size_t frames) override;
    // Refuses a length the format's 32-bit size fields cannot describe (WAV
    // and AIFF stop at 4 GiB); throws RenderError.
    void checkLength(std::int64_t frames) const;
    // "16-bit", "24-bit" or "32-bit integer" when the file holds integer
    // samples (and so clips), else empty.
    std::string integerFormat() const;
    // Finishes the file and moves it into place.
    void commit();

  private:
    void check(sf_count_t written, std::size_t frames);

    std::string path;
    std::unique_ptr<StagedFile> staged;
    SNDFILE* file = nullptr;
    int fileFormat = 0;          // libsndfile's major | subtype
    std::int64_t maxFrames = -1; // -1: no limit
    std::int64_t framesWritten = 0;
};

// Refuses an output that is the input itself (or a directory).
void checkOutputPath(const std::string& input, const std::string& output);
// Whether two paths name one file: the same existing file, or, while one is
// still missing, the same absolute path.
bool sameFile(const std::string& a, const std::string& b);

} // namespace mellix::render
