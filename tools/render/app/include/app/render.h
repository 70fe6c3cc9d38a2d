// One render: an input through a configured plug-in into an output file, in
// blocks, with the level summary, the plot and the progress bar on the way.
#pragma once

#include "app/parameter_setting.h"
#include "app/plot.h"
#include "app/render_options.h"
#include "app/summary.h"
#include "hosting/hosted_plugin.h"
#include "media/audio_stream.h"

#include <string>
#include <vector>

namespace mellix::render {

// Restores --preset, applies every untimed --set in order, then writes
// --save-preset (the state the render starts from). Returns the timed
// settings, which the render applies at their frames.
std::vector<ParameterSetting> configurePlugin(HostedPlugin& plugin, const RenderOptions& options);

// Renders `source` through `plugin` (already configured) into `outPath`,
// applying `timed` at their frames and drawing `plotPath` if not empty.
// Nothing appears unless all succeeds.
RenderSummary renderSource(HostedPlugin& plugin, AudioSource& source, const std::string& outPath,
                           const RenderOptions& options, const std::string& plotPath,
                           const PlotLabels& labels, const std::vector<ParameterSetting>& timed);

// The whole job for one file: checks, loads the plug-in, configures it,
// renders, saves --save-preset, and prints the summary. Throws RenderError.
void renderFile(const RenderOptions& options, const std::string& inPath,
                const std::string& outPath);

// Refuses a plug-in the render cannot feed, or without the path asked for.
void checkCanProcess(const HostedPlugin& plugin, bool doublePrecision);

// "Name value, Name value, ..." as the plug-in shows its parameters, and
// how many timed settings follow.
std::string parameterSummary(const HostedPlugin& plugin,
                             const std::vector<ParameterSetting>& timed);

// Prints a block of text to standard output in one write.
void printText(const std::string& text);

} // namespace mellix::render
