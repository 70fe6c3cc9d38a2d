// Level statistics of a signal (peak and RMS over every channel) and the
// report printed when a render ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mellix::render {

class LevelMeter {
  public:
    void add(const float* interleaved, std::size_t frames, int channels);
    void add(const double* interleaved, std::size_t frames, int channels);
    double peak() const { return peakValue; }
    double rms() const;
    // Samples beyond full scale, which an integer file clips.
    std::uint64_t overs() const { return overCount; }
    // NaN and infinite samples, which peak and RMS cannot describe.
    std::uint64_t nonFinite() const { return nonFiniteCount; }

  private:
    template <typename Sample> void accumulate(const Sample* data, std::size_t count);
    double peakValue = 0.0;
    double sumOfSquares = 0.0;
    std::uint64_t samples = 0;
    std::uint64_t overCount = 0;
    std::uint64_t nonFiniteCount = 0;
};

// Amplitude in dBFS, "-inf" for silence.
std::string dbfsText(double amplitude);

struct RenderSummary {
    std::string input;  // what was rendered
    std::string output; // where to
    double sampleRate = 0.0;
    int inputChannels = 0;
    std::int64_t inputFrames = 0;
    std::int64_t tailFrames = 0;
    LevelMeter inputLevel;
    LevelMeter outputLevel;
    double seconds = 0.0;      // wall-clock time of the render
    std::string integerFormat; // "16-bit" etc. when OUT holds integers, else empty
    std::string outputFormat;  // what OUT holds: "32-bit float", "16-bit", ".ogg"
};

// What the user should know about a render even when told to be quiet:
// non-finite samples, and output beyond full scale.
struct SummaryWarning {
    std::string label; // "warning", "clipped", "over"
    std::string text;
};
std::vector<SummaryWarning> summaryWarnings(const RenderSummary& summary);

// The summary as printed: several lines, ending in a newline.
std::string formatSummary(const RenderSummary& summary);
// The warnings alone, one "mellix-render: OUT: ..." line each, for --quiet.
std::string formatWarnings(const RenderSummary& summary);

} // namespace mellix::render
