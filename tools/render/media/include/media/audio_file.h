// Audio files through libsndfile: reading whatever it reads, and writing in
// the format named by the file's extension, through a staged file so that
// nothing appears at the target until the whole file is written and read
// back as what was meant. "-" reads standard input or writes standard output.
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
    // Opens `path` ("-": standard input, read whole first); throws
    // RenderError for a missing, unreadable or non-audio file, one without
    // frames or shorter than its header says, and for more than two channels.
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader() override;
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int channels() const override { return info.channels; }
    double sampleRate() const override { return info.samplerate; }
    std::int64_t frames() const override { return info.frames; }
    std::size_t read(float* interleaved, std::size_t frames) override;
    std::size_t read(double* interleaved, std::size_t frames) override;
    // Whether frames() is what the file holds, not the decoder's estimate
    // (MP3); a file that holds fewer than it states is refused.
    bool lengthIsExact() const { return exactLength; }
    // The name for messages ("standard input" for "-").
    const std::string& name() const { return shownName; }

  private:
    static int spoolStandardInput();
    // Opens the audio from the start; `counting` once its frames are being
    // counted, so that they are not counted again.
    void openAudio(bool counting = false);
    void countFrames();
    // Counts what a read returned; at the end, refuses a file that gave
    // fewer frames than it holds (damaged, or shrunk while being read).
    std::size_t counted(sf_count_t n);

    std::string path;
    std::string shownName;
    int descriptor = -1; // ours, kept to open the audio again
    SF_INFO info{};
    SNDFILE* file = nullptr;
    std::int64_t framesRead = 0;
    bool exactLength = true; // false where libsndfile estimates (MP3)
};

class AudioFileWriter : public AudioSink {
  public:
    // Prepares `path` (format from its extension, sample format from
    // `format`, or the best the format holds when none is asked for; for
    // "-", standard output, `standardOutputType` "wav" or "raw"); throws
    // RenderError before anything is written, also for a rate the format
    // cannot store exactly.
    AudioFileWriter(const std::string& path, int channels, int sampleRate,
                    std::optional<SampleFormat> format,
                    const std::string& standardOutputType = "wav");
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
    // What the file holds, for messages: "32-bit float", "16-bit", ".ogg".
    std::string sampleDescription() const;
    // Finishes the file and reads it back: refuses one that does not hold
    // the frames, channels and rate written. Not yet in place.
    void finish();
    // The finished file, to be put in place with the run's other outputs.
    StagedFile& stagedFile() { return *staged; }
    // finish(), then moves the file into place.
    void commit();

  private:
    void check(sf_count_t written, std::size_t frames);
    template <typename Sample> void refuseNonFinite(const Sample* interleaved, std::size_t frames);

    std::string path;
    std::unique_ptr<StagedFile> staged;
    SNDFILE* file = nullptr;
    int fileFormat = 0; // libsndfile's major | subtype
    int channelCount = 0;
    int rate = 0;
    std::int64_t maxFrames = -1; // -1: no limit
    std::int64_t framesWritten = 0;
};

// Refuses an output that is the input itself (or a directory); "-" is
// standard input or output.
void checkOutputPath(const std::string& input, const std::string& output);
// Whether two paths name one file: the same existing file, or, while one is
// still missing, the same absolute path.
bool sameFile(const std::string& a, const std::string& b);

} // namespace mellix::render
