#include "app/summary.h"

#include <cmath>
#include <cstdio>

namespace mellix::render {

template <typename Sample> void LevelMeter::accumulate(const Sample* data, std::size_t count) {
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
    if (!(amplitude > 0.0))
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(amplitude));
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
    std::snprintf(line, sizeof line, "  input     peak %-14s RMS %s\n",
                  dbfsText(s.inputLevel.peak()).c_str(), dbfsText(s.inputLevel.rms()).c_str());
    text += line;
    std::snprintf(line, sizeof line, "  output    peak %-14s RMS %s\n",
                  dbfsText(s.outputLevel.peak()).c_str(), dbfsText(s.outputLevel.rms()).c_str());
    text += line;
    for (const auto& [name, level] :
         {std::pair{"input", &s.inputLevel}, {"output", &s.outputLevel}})
        if (level->nonFinite() > 0) {
            std::snprintf(line, sizeof line,
                          "  warning   %llu %s samples are NaN or infinite (left out above)\n",
                          static_cast<unsigned long long>(level->nonFinite()), name);
            text += line;
        }
    if (!s.integerFormat.empty() && s.outputLevel.overs() > 0) {
        std::snprintf(
            line, sizeof line, "  clipped   %llu samples beyond 0 dBFS, clipped in the %s file\n",
            static_cast<unsigned long long>(s.outputLevel.overs()), s.integerFormat.c_str());
        text += line;
    }
    const double speed = s.seconds > 0.0 ? (duration + tail) / s.seconds : 0.0;
    if (speed > 0.0)
        std::snprintf(line, sizeof line, "  time      %.3f s, %.1fx real time\n", s.seconds, speed);
    else
        std::snprintf(line, sizeof line, "  time      %.3f s\n", s.seconds);
    text += line;
    return text;
}

} // namespace mellix::render
