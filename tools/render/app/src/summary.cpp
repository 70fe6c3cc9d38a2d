#include "app/summary.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace mellix::render {

namespace {

// The meter sees every sample of a render twice (input and output), so its
// loops are ones the compiler vectorises: no branch per sample, and kLanes
// partial results, lane j taking the samples j, j + kLanes, j + 2 kLanes...
// of a call (the remainder goes to the first lanes), folded when the call
// ends. The peak and the counts come out exactly as from one serial pass (a
// maximum and a count do not depend on order). The sum of squares adds the
// same terms in another fixed order, so it may differ from a serial sum in
// its last bits; the printed figures do not (render_summary_test.cpp keeps
// the serial meter and compares). 32 lanes: fewer, and GCC unrolls the lane
// loop whole and leaves it scalar.
constexpr std::size_t kLanes = 32;
// Calls shorter than this (a small --block) cost less in one serial pass
// than in lanes that must be cleared and folded.
constexpr std::size_t kShortCall = 2 * kLanes;

// What one call adds to the meter.
struct CallFigures {
    double peak = 0.0;
    double sumOfSquares = 0.0;
    std::uint64_t overs = 0;
    std::uint64_t nonFinite = 0;
};

struct Lanes {
    double peak[kLanes] = {};
    double sumOfSquares[kLanes] = {};
};

struct CountLanes {
    std::uint64_t overs[kLanes] = {};
    std::uint64_t nonFinite[kLanes] = {};
};

// step(sample, lane) for every sample, in the lanes' order.
template <typename Sample, typename Step>
inline void forEachLane(const Sample* data, std::size_t count, Step step) {
    const std::size_t whole = count - count % kLanes;
    for (std::size_t i = 0; i < whole; i += kLanes)
        for (std::size_t j = 0; j < kLanes; ++j)
            step(data[i + j], j);
    for (std::size_t j = 0; whole + j < count; ++j)
        step(data[whole + j], j);
}

constexpr std::uint64_t kMagnitudeBits = 0x7fffffffffffffffu;
constexpr std::uint64_t kOneBits = 0x3ff0000000000000u; // 1.0

template <typename Sample> inline std::uint64_t magnitudeBits(Sample sample) {
    return std::bit_cast<std::uint64_t>(static_cast<double>(sample)) & kMagnitudeBits;
}

// Non-negative doubles order as their bits do: 1 when the magnitude is
// beyond 1.0, else 0.
inline std::uint64_t overBit(std::uint64_t magnitude) {
    return (kOneBits - magnitude) >> 63;
}

// Peak and sum of squares alone, for a call of finite samples: the usual
// one. A NaN or infinite sample makes the sum NaN or infinite, and then the
// call is metered again by meterCarefully.
template <typename Sample> void meterFast(const Sample* data, std::size_t count, Lanes& lanes) {
    forEachLane(data, count, [&lanes](Sample sample, std::size_t j) {
        const double magnitude = std::fabs(static_cast<double>(sample));
        lanes.peak[j] = lanes.peak[j] < magnitude ? magnitude : lanes.peak[j];
        lanes.sumOfSquares[j] += magnitude * magnitude;
    });
}

template <typename Sample> std::uint64_t countOvers(const Sample* data, std::size_t count) {
    std::uint64_t overs = 0;
    for (std::size_t i = 0; i < count; ++i)
        overs += overBit(magnitudeBits(data[i]));
    return overs;
}

// Every figure, with NaN and infinite samples counted and left out. Integer
// arithmetic on the bits rather than compares and selects: GCC turns a select
// of the sample into a branch, and keeps a compare of doubles counted in
// integers out of the vector loop.
template <typename Sample>
void meterCarefully(const Sample* data, std::size_t count, Lanes& lanes, CountLanes& counts) {
    forEachLane(data, count, [&lanes, &counts](Sample sample, std::size_t j) {
        const std::uint64_t magnitude = magnitudeBits(sample);
        // All ones when the exponent field is below its maximum (the sample
        // is finite), else zero: a NaN or an infinity adds +0.0, peaks at 0.
        const std::uint64_t finite = 0 - (((magnitude >> 52) - 2047u) >> 63);
        const std::uint64_t keptBits = magnitude & finite;
        const double kept = std::bit_cast<double>(keptBits);
        lanes.peak[j] = lanes.peak[j] < kept ? kept : lanes.peak[j];
        // |x| * |x| is x * x to the bit, and a sum plus +0.0 is that sum: the
        // finite samples' terms, in meterFast's order.
        lanes.sumOfSquares[j] += kept * kept;
        counts.overs[j] += overBit(keptBits);
        counts.nonFinite[j] += finite + 1;
    });
}

// The lanes folded: the sums in pairs, always in this order.
void fold(Lanes& lanes, CallFigures& call) {
    for (std::size_t width = kLanes / 2; width > 0; width /= 2)
        for (std::size_t j = 0; j < width; ++j)
            lanes.sumOfSquares[j] += lanes.sumOfSquares[j + width];
    call.sumOfSquares = lanes.sumOfSquares[0];
    call.peak = 0.0;
    for (double p : lanes.peak)
        call.peak = call.peak < p ? p : call.peak;
}

// The fast pass gives the careful pass's figures whenever its sum is finite:
// then every term x * x is finite, so every sample is, and the two passes add
// the same terms in the same order and take the same maximum; no sample is
// beyond full scale unless the peak is. Otherwise (a NaN, an infinity, or
// squares that overflow) the careful pass meters the call.
template <typename Sample> CallFigures meterInLanes(const Sample* data, std::size_t count) {
    CallFigures call;
    Lanes lanes;
    meterFast(data, count, lanes);
    fold(lanes, call);
    if (std::isfinite(call.sumOfSquares)) {
        if (call.peak > 1.0)
            call.overs = countOvers(data, count);
        return call;
    }
    Lanes careful;
    CountLanes counts;
    meterCarefully(data, count, careful, counts);
    fold(careful, call);
    for (std::size_t j = 0; j < kLanes; ++j) {
        call.overs += counts.overs[j];
        call.nonFinite += counts.nonFinite[j];
    }
    return call;
}

} // namespace

template <typename Sample> void LevelMeter::accumulate(const Sample* data, std::size_t count) {
    samples += count;
    if (count < kShortCall) {
        // The serial pass, straight into the totals.
        for (std::size_t i = 0; i < count; ++i) {
            const double x = static_cast<double>(data[i]);
            if (!std::isfinite(x)) {
                ++nonFiniteCount;
                continue;
            }
            const double magnitude = std::fabs(x);
            if (magnitude > peakValue)
                peakValue = magnitude;
            if (magnitude > 1.0)
                ++overCount;
            sumOfSquares += x * x;
        }
        return;
    }
    const CallFigures call = meterInLanes(data, count);
    peakValue = peakValue < call.peak ? call.peak : peakValue;
    sumOfSquares += call.sumOfSquares;
    overCount += call.overs;
    nonFiniteCount += call.nonFinite;
}

void LevelMeter::add(const float* interleaved, std::size_t frames, int channels) {
    accumulate(interleaved, frames * static_cast<std::size_t>(channels));
}

void LevelMeter::add(const double* interleaved, std::size_t frames, int channels) {
    accumulate(interleaved, frames * static_cast<std::size_t>(channels));
}

double LevelMeter::rms() const {
    return samples == 0 ? 0.0 : std::sqrt(sumOfSquares / static_cast<double>(samples));
}

std::string dbfsText(double amplitude) {
    // Written as a negation so that NaN is caught along with zero and negative values, before
    // log10 sees them.
    if (!(amplitude > 0.0))
        return "-inf dBFS";
    char text[32];
    // An amplitude of 0.5 gives "-6.02 dBFS".
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(amplitude));
    return text;
}

std::vector<SummaryWarning> summaryWarnings(const RenderSummary& s) {
    std::vector<SummaryWarning> warnings;
    char line[256];
    for (const auto& [name, level] :
         {std::pair{"input", &s.inputLevel}, {"output", &s.outputLevel}})
        if (level->nonFinite() > 0) {
            std::snprintf(line, sizeof line, "%llu %s samples are NaN or infinite (left out above)",
                          static_cast<unsigned long long>(level->nonFinite()), name);
            warnings.push_back({"warning", line});
        }
    // An over means the peak is above 1.0, so its level is not negative and the plus sign in both
    // messages fits: a peak of 1.25 reads "+1.94 dBFS".
    const auto overs = static_cast<unsigned long long>(s.outputLevel.overs());
    if (overs > 0) {
        const std::string peak = dbfsText(s.outputLevel.peak());
        if (!s.integerFormat.empty()) {
            std::snprintf(line, sizeof line,
                          "%llu samples beyond 0 dBFS (peak +%s), clipped in the %s file", overs,
                          peak.c_str(), s.integerFormat.c_str());
            warnings.push_back({"clipped", line});
        } else {
            std::snprintf(line, sizeof line,
                          "output peaks at +%s: %llu samples beyond 0 dBFS, kept in the %s file "
                          "(they clip wherever it is turned into integers)",
                          peak.c_str(), overs, s.outputFormat.c_str());
            warnings.push_back({"over", line});
        }
    }
    return warnings;
}

std::string formatWarnings(const RenderSummary& s) {
    std::string text;
    // The plain "warning" label is dropped, while "clipped" and "over" stay as a prefix to the
    // text.
    for (const SummaryWarning& w : summaryWarnings(s))
        text += "mellix-render: " + s.output + ": " + (w.label == "warning" ? "" : w.label + ": ") +
                w.text + "\n";
    return text;
}

std::string formatSummary(const RenderSummary& s) {
    const double duration = static_cast<double>(s.inputFrames) / s.sampleRate;
    const double tail = static_cast<double>(s.tailFrames) / s.sampleRate;
    char line[256];
    std::string text = s.input + " -> " + s.output + "\n";
    std::snprintf(line, sizeof line, "  duration  %.3f s at %.0f Hz, %s", duration, s.sampleRate,
                  s.inputChannels == 1 ? "mono" : "stereo");
    text += line;
    if (s.tailFrames > 0) {
        std::snprintf(line, sizeof line, ", plus %.3f s tail", tail);
        text += line;
    }
    text += "\n";
    // The padding keeps the RMS column aligned for the input and output lines: "-6.02 dBFS" has 10
    // characters and gets 4 spaces.
    std::snprintf(line, sizeof line, "  input     peak %-14s RMS %s\n",
                  dbfsText(s.inputLevel.peak()).c_str(), dbfsText(s.inputLevel.rms()).c_str());
    text += line;
    std::snprintf(line, sizeof line, "  output    peak %-14s RMS %s\n",
                  dbfsText(s.outputLevel.peak()).c_str(), dbfsText(s.outputLevel.rms()).c_str());
    text += line;
    for (const SummaryWarning& w : summaryWarnings(s)) {
        std::snprintf(line, sizeof line, "  %-9s %s\n", w.label.c_str(), w.text.c_str());
        text += line;
    }
    // The tail counts as rendered audio: 58 s plus a 2 s tail done in 1.5 s is 40.0x. With no
    // measured time the factor is left out rather than divided by zero.
    const double speed = s.seconds > 0.0 ? (duration + tail) / s.seconds : 0.0;
    if (speed > 0.0)
        std::snprintf(line, sizeof line, "  time      %.3f s, %.1fx real time\n", s.seconds, speed);
    else
        std::snprintf(line, sizeof line, "  time      %.3f s\n", s.seconds);
    text += line;
    return text;
}

} // namespace mellix::render
