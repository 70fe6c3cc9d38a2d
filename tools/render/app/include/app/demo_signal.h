// The demo's test material, synthesised: a slow chord, drums (kicks and noise
// hats), a 110 Hz tone that alternates square and sine, and the chord quieter
// under the drums, deterministic to the last bit; its segments as the plot
// names them; and an in-memory source that plays it.
#pragma once

#include "media/audio_stream.h"

#include <vector>

namespace mellix::render {

inline constexpr double kDemoSampleRate = 48000.0;
inline constexpr double kDemoSeconds = 8.0;

// Interleaved stereo at kDemoSampleRate, kDemoSeconds long.
std::vector<double> synthesizeDemo();

// A stretch of the demo that holds one kind of material, and its name on the
// plot and in the README's table of what the demo settings do to each.
struct DemoSegment {
    double start, end; // seconds
    const char* name;
};

inline constexpr DemoSegment kDemoSegments[] = {
    {0.0, 2.0, "slow chord"}, {2.0, 4.0, "drums"}, {4.0, 4.5, "square"},        {4.5, 5.0, "sine"},
    {5.0, 5.5, "square"},     {5.5, 6.0, "sine"},  {6.0, 8.0, "chord + drums"},
};

class MemorySource : public AudioSource {
  public:
    MemorySource(std::vector<double> interleaved, int channels, double sampleRate);
    int channels() const override { return channelCount; }
    double sampleRate() const override { return rate; }
    std::int64_t frames() const override;
    std::size_t read(float* interleaved, std::size_t frames) override;
    std::size_t read(double* interleaved, std::size_t frames) override;
    const std::vector<double>& samples() const { return data; }

  private:
    template <typename Sample> std::size_t copyOut(Sample* out, std::size_t frames);
    std::vector<double> data;
    int channelCount;
    double rate;
    std::size_t position = 0; // in samples
};

} // namespace mellix::render
