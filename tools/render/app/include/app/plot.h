// The picture of what the effect did: input and output envelopes over time,
// and the gain change in dB below them. PNG or SVG, drawn with cairo.
#pragma once

#include "app/envelope.h"
#include "media/staged_file.h"

#include <memory>
#include <string>
#include <vector>

namespace mellix::render {

// A stretch of time named on the plot: a line at its start, its text above
// the waveform.
struct PlotSegment {
    double start = 0.0, end = 0.0; // seconds
    std::string text;
};

struct PlotLabels {
    std::string title;                 // first line above the plot
    std::string subtitle;              // e.g. the parameter values
    std::vector<PlotSegment> segments; // none for a plain render
};

// The number of envelope columns a plot draws.
inline constexpr std::size_t kPlotColumns = 1080;

// Refuses a plot name that is neither .png nor .svg; throws UsageError.
void checkPlotPath(const std::string& path);
// Draws the plot for `path` into a staged file, finished but not yet in
// place: the caller commits it with the render's other outputs.
std::unique_ptr<StagedFile> writePlot(const std::string& path, const Envelope& envelope,
                                      double sampleRate, const PlotLabels& labels);

} // namespace mellix::render
