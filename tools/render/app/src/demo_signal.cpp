#include "app/demo_signal.h"

#include "tools/common/xorshift_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mellix::render {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A slow A-major chord; each voice a little apart in the two channels.
double pad(double t, double detune) {
    constexpr double voices[] = {110.0, 164.81, 220.0, 277.18};
    double sum = 0.0;
    for (double f : voices)
        sum += std::sin(kTwoPi * f * (1.0 + detune) * t);
    return sum * 0.25;
}

// A kick: a falling sine with a fast decay; its onset is a sharp edge.
double kick(double since) {
    if (since < 0.0 || since > 0.4)
        return 0.0;
    // The pitch falls from 150 Hz to 50 Hz; the phase is its integral.
    const double phase = kTwoPi * (50.0 * since + 100.0 * (1.0 - std::exp(-since * 30.0)) / 30.0);
    return std::sin(phase) * std::exp(-since * 9.0);
}

// A swell from silence to full and back over `length` seconds.
double swell(double t, double length) {
    if (t < 0.0 || t > length)
        return 0.0;
    const double s = std::sin(M_PI * t / length);
    return s * s;
}

} // namespace

std::vector<double> synthesizeDemo() {
    constexpr auto kHalfBeat = static_cast<std::size_t>(kDemoSampleRate / 2); // 0.5 s
    const auto frames = static_cast<std::size_t>(kDemoSampleRate * kDemoSeconds);
    std::vector<double> out(frames * 2);
    XorshiftNoise noise(0x2545F491u);
    double hatLeft = 0.0, hatRight = 0.0; // decaying noise bursts
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kDemoSampleRate;
        double left = 0.0, right = 0.0;
        const double beat = std::fmod(t, 0.5);
        const bool drums = (t >= 2.0 && t < 4.0) || t >= 6.0;

        // 0-2 s and 6-8 s: the smooth chord.
        if (t < 2.0) {
            left += 0.7 * swell(t, 2.0) * pad(t, 0.0);
            right += 0.7 * swell(t, 2.0) * pad(t, 0.002);
        }
        if (t >= 6.0) {
            left += 0.35 * swell(t - 6.0, 2.0) * pad(t, 0.0);
            right += 0.35 * swell(t - 6.0, 2.0) * pad(t, 0.002);
        }
        // 2-4 s and 6-8 s: kicks on the beat, noise hats on the off-beat.
        if (drums) {
            const double k = 0.6 * kick(beat);
            left += k;
            right += k;
            if (i % kHalfBeat == kHalfBeat / 2) {
                hatLeft = 0.4;
                hatRight = 0.32;
            }
            left += hatLeft * noise.next();
            right += hatRight * noise.next();
            hatLeft *= 0.9993;
            hatRight *= 0.9993;
        }
        // 4-6 s: a 110 Hz tone, square for half a second, then sine.
        if (t >= 4.0 && t < 6.0) {
            const double phase = std::fmod(t * 110.0, 1.0);
            const bool square = std::fmod(t - 4.0, 1.0) < 0.5;
            const double tone =
                square ? (phase < 0.5 ? 0.35 : -0.35) : 0.35 * std::sin(kTwoPi * phase);
            left += tone;
            right += tone;
        }
        out[2 * i] = left;
        out[2 * i + 1] = right;
    }
    return out;
}

MemorySource::MemorySource(std::vector<double> interleaved, int channels, double sampleRate)
    : data(std::move(interleaved)), channelCount(channels), rate(sampleRate) {}

std::int64_t MemorySource::frames() const {
    return static_cast<std::int64_t>(data.size() / static_cast<std::size_t>(channelCount));
}

template <typename Sample> std::size_t MemorySource::copyOut(Sample* out, std::size_t frames) {
    const auto stride = static_cast<std::size_t>(channelCount);
    const std::size_t n = std::min(frames, (data.size() - position) / stride);
    for (std::size_t i = 0; i < n * stride; ++i)
        out[i] = static_cast<Sample>(data[position + i]);
    position += n * stride;
    return n;
}

std::size_t MemorySource::read(float* interleaved, std::size_t frames) {
    return copyOut(interleaved, frames);
}

std::size_t MemorySource::read(double* interleaved, std::size_t frames) {
    return copyOut(interleaved, frames);
}

} // namespace mellix::render
