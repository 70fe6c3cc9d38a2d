// The level meter sums in lanes, not in one serial pass: its peak and counts
// must be exactly those of the serial meter it replaced (kept here as the
// reference), its RMS the same to far below the printed digits, and the
// printed summary the same text, whatever the signal and the block size.
#include "app/demo_signal.h"
#include "app/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace mellix::render {
namespace {

// The meter as it was: one pass, one running sum.
struct SerialMeter {
    double peak = 0.0;
    double sumOfSquares = 0.0;
    std::uint64_t samples = 0;
    std::uint64_t overs = 0;
    std::uint64_t nonFinite = 0;

    template <typename Sample> void add(const Sample* data, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const double x = static_cast<double>(data[i]);
            if (!std::isfinite(x)) {
                ++nonFinite;
                continue;
            }
            const double magnitude = std::fabs(x);
            if (magnitude > peak)
                peak = magnitude;
            if (magnitude > 1.0)
                ++overs;
            sumOfSquares += x * x;
        }
        samples += count;
    }
    double rms() const {
        return samples == 0 ? 0.0 : std::sqrt(sumOfSquares / static_cast<double>(samples));
    }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586;

struct Signal {
    const char* name;
    int channels;
    std::function<std::vector<double>()> make; // interleaved
};

std::vector<double> sine(std::size_t frames, int channels, double amplitude, double hz) {
    std::vector<double> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] =
            amplitude *
            std::sin(kTwoPi * hz * static_cast<double>(i / static_cast<std::size_t>(channels)) /
                         48000.0 +
                     static_cast<double>(i % static_cast<std::size_t>(channels)));
    return out;
}

// Uniform in [-amplitude, amplitude), the same on every run.
std::vector<double> noise(std::size_t samples, double amplitude, std::uint32_t seed) {
    std::vector<double> out(samples);
    for (double& x : out) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        x = amplitude * (static_cast<double>(seed) / 2147483648.0 - 1.0);
    }
    return out;
}

std::vector<double> sprinkled(std::vector<double> s, std::size_t every, double value) {
    for (std::size_t i = every / 2; i < s.size(); i += every)
        s[i] = value;
    return s;
}

const std::vector<Signal>& signals() {
    static const std::vector<Signal> table = {
        {"empty", 2, [] { return std::vector<double>{}; }},
        {"silence", 2, [] { return std::vector<double>(20000, 0.0); }},
        {"negative zeros", 1, [] { return std::vector<double>(999, -0.0); }},
        {"full-scale square", 2,
         [] {
             std::vector<double> s(48000);
             for (std::size_t i = 0; i < s.size(); ++i)
                 s[i] = (i / 100) % 2 == 0 ? 1.0 : -1.0;
             return s;
         }},
        {"sine at -20 dBFS, 5 s", 2, [] { return sine(240000, 2, 0.1, 997.0); }},
        {"mono sine beyond full scale", 1, [] { return sine(48001, 1, 1.7, 50.0); }},
        {"noise, 10 s", 2, [] { return noise(960000, 0.8, 0x2545F491u); }},
        {"mono noise a hair under full scale", 1, [] { return noise(100003, 0.9999999, 7u); }},
        {"loud and very quiet halves", 2,
         [] {
             std::vector<double> s = noise(200000, 0.9, 11u);
             for (std::size_t i = 100000; i < s.size(); ++i)
                 s[i] *= 1e-9;
             return s;
         }},
        {"demo material", 2, [] { return synthesizeDemo(); }},
        {"demo material with NaN and infinities", 2,
         [] {
             return sprinkled(sprinkled(sprinkled(synthesizeDemo(), 997, kNaN), 1009, kInf), 2003,
                              -kInf);
         }},
        {"beyond full scale with NaN", 2,
         [] { return sprinkled(sine(30000, 2, 1.3, 440.0), 61, kNaN); }},
        {"just either side of full scale", 2,
         [] {
             const double above = std::nextafter(1.0, 2.0), below = std::nextafter(1.0, 0.0);
             std::vector<double> s = noise(3000, 0.5, 13u);
             for (std::size_t i = 0; i < s.size(); i += 5)
                 s[i] = (i / 5) % 6 == 0   ? 1.0
                        : (i / 5) % 6 == 1 ? -1.0
                        : (i / 5) % 6 == 2 ? above
                        : (i / 5) % 6 == 3 ? -above
                        : (i / 5) % 6 == 4 ? below
                                           : 1.0 + 0x1p-23; // the float after 1
             return s;
         }},
        {"all NaN", 1, [] { return std::vector<double>(4097, kNaN); }},
        {"all infinite", 1, [] { return std::vector<double>(33, -kInf); }},
        {"denormals", 2,
         [] {
             std::vector<double> s(10000);
             for (std::size_t i = 0; i < s.size(); ++i)
                 s[i] = (i % 3 == 0 ? 1e-310 : 5e-324) * (i % 2 == 0 ? 1.0 : -1.0) +
                        (i % 7 == 0 ? 1e-40 : 0.0);
             return s;
         }},
        {"squares that overflow", 2,
         [] {
             std::vector<double> s = noise(5000, 0.5, 3u);
             s[2500] = 1e200;
             s[2501] = -1e160;
             s[2502] = std::numeric_limits<double>::max(); // as a float: infinite
             s[2503] = -0x1p1023;
             return s;
         }},
        // Cut by the block sizes into calls of every kind of remainder.
        {"97 samples", 1, [] { return noise(97, 0.7, 5u); }},
    };
    return table;
}

// Frames per call: one sample at a time (the serial order itself), sizes
// either side of the meter's short calls and of its lanes, the renderer's
// default, and the whole signal.
const std::size_t kBlockFrames[] = {1, 3, 31, 32, 33, 63, 64, 65, 512, 4096, 1u << 30};

template <typename Sample> std::vector<Sample> as(const std::vector<double>& s) {
    return std::vector<Sample>(s.begin(), s.end());
}

template <typename Sample>
LevelMeter meterInBlocks(const std::vector<Sample>& s, int channels, std::size_t block) {
    LevelMeter meter;
    const auto c = static_cast<std::size_t>(channels);
    const std::size_t frames = s.size() / c;
    for (std::size_t f = 0; f < frames; f += block) {
        const std::size_t n = std::min(block, frames - f);
        meter.add(s.data() + f * c, n, channels);
    }
    return meter;
}

RenderSummary summaryOf(const LevelMeter& input, const LevelMeter& output) {
    RenderSummary s;
    s.input = "in.wav";
    s.output = "out.wav";
    s.sampleRate = 48000.0;
    s.inputChannels = 2;
    s.inputFrames = 48000;
    s.seconds = 0.5;
    s.inputLevel = input;
    s.outputLevel = output;
    s.integerFormat = "16-bit";
    s.outputFormat = "16-bit";
    return s;
}

template <typename Sample> void compareWithSerial(const Signal& signal) {
    const std::vector<Sample> s = as<Sample>(signal.make());
    ASSERT_EQ(s.size() % static_cast<std::size_t>(signal.channels), 0u) << signal.name;
    SerialMeter serial;
    serial.add(s.data(), s.size());
    // One frame per call of a mono signal is one sample per call: the serial
    // order, to the bit; its printed summary is the reference text below.
    const LevelMeter perSample = meterInBlocks(s, 1, 1);
    EXPECT_EQ(perSample.rms(), serial.rms());

    for (std::size_t block : kBlockFrames) {
        SCOPED_TRACE(std::string(signal.name) + ", " + std::to_string(block) + " frames a call");
        const LevelMeter meter = meterInBlocks(s, signal.channels, block);
        // A maximum and counts: the same in any order.
        EXPECT_EQ(meter.peak(), serial.peak);
        EXPECT_EQ(meter.overs(), serial.overs);
        EXPECT_EQ(meter.nonFinite(), serial.nonFinite);
        // The same terms added in another order: apart by no more than a
        // serial sum's rounding (n ulps at most), and nothing lost: one
        // sample missed would be 1/n apart.
        const double rms = meter.rms(), expected = serial.rms();
        const double rounding = static_cast<double>(s.size()) * 0x1p-53;
        if (std::isfinite(expected) && expected > 0.0)
            EXPECT_NEAR(rms, expected, expected * rounding);
        else
            EXPECT_EQ(rms, expected);
        // What is printed: the same text.
        EXPECT_EQ(dbfsText(meter.peak()), dbfsText(serial.peak));
        EXPECT_EQ(dbfsText(rms), dbfsText(expected));
        const RenderSummary lanes = summaryOf(meter, meter);
        const RenderSummary reference = summaryOf(perSample, perSample);
        EXPECT_EQ(formatSummary(lanes), formatSummary(reference));
        EXPECT_EQ(formatWarnings(lanes), formatWarnings(reference));
    }
}

TEST(RenderSummary, LevelsOfFloatSamplesMatchTheSerialMeterToThePrintedDigit) {
    for (const Signal& signal : signals())
        compareWithSerial<float>(signal);
}

TEST(RenderSummary, LevelsOfDoubleSamplesMatchTheSerialMeterToThePrintedDigit) {
    for (const Signal& signal : signals())
        compareWithSerial<double>(signal);
}

} // namespace
} // namespace mellix::render
