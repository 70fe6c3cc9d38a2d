// Where the renderer reads interleaved frames from and writes them to: audio
// files, or the demo's synthesised material held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mellix::render {

class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual int channels() const = 0;
    virtual double sampleRate() const = 0;
    virtual std::int64_t frames() const = 0; // total, or -1 when unknown
    // Fill up to `frames` interleaved frames; the count read, 0 at the end.
    virtual std::size_t read(float* interleaved, std::size_t frames) = 0;
    virtual std::size_t read(double* interleaved, std::size_t frames) = 0;
};

class AudioSink {
  public:
    virtual ~AudioSink() = default;
    virtual void write(const float* interleaved, std::size_t frames) = 0;
    virtual void write(const double* interleaved, std::size_t frames) = 0;
};

} // namespace mellix::render
