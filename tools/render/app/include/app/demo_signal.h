// The demo's test material, synthesised: smooth passages (a slow chord, pure
// tones) beside fast ones (drum hits, clicks, square edges), deterministic to
// the last bit, and an in-memory source that plays it.
#pragma once

#include "media/audio_stream.h"

#include <vector>

namespace mellix::render {

inline constexpr double kDemoSampleRate = 48000.0;
inline constexpr double kDemoSeconds = 8.0;

// Interleaved stereo at kDemoSampleRate, kDemoSeconds long.
std::vector<double> synthesizeDemo();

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
