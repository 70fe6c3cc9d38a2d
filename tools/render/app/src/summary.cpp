/*
 * Measures sample levels and turns the finished render's figures into text for the user. Blocks
 * are fed to a LevelMeter through add, which keeps running totals, so peak and RMS can be read
 * without storing the audio. summaryWarnings decides what is worth a warning, and both
 * formatWarnings and formatSummary lay out that same list, so the two cannot disagree.
 */
#include "app/summary.h"

#include <cmath>
#include <cstdio>

namespace mellix::render {

template <typename Sample> void LevelMeter::accumulate(const Sample* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(data[i]);
        // A single NaN would turn the sum of squares into NaN for good, so such samples are
        // counted and kept out of the peak, the overs and the sum.
        if (!std::isfinite(x)) {
            ++nonFiniteCount;
            continue;
        }
        const double magnitude = std::fabs(x);
        if (magnitude > peakValue)
            peakValue = magnitude;
        // Exactly 1.0 is full scale and not an over.
        if (magnitude > 1.0)
            ++overCount;
        sumOfSquares += x * x;
    }
    // Non-finite samples are included here, so they weigh as silence in the RMS.
    samples += count;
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
