// One render: an input through a configured plug-in into an output file, in
// blocks, with the level summary, the plot and the progress bar on the way.
#pragma once

#include "audio_stream.h"
#include "plot.h"
#include "plugin_host.h"
#include "render_options.h"
#include "summary.h"

#include <string>

namespace mellix::render {

// Restores --preset, applies every --set in order, then writes --save-preset.
void configurePlugin(const PluginHost& plugin, const RenderOptions& options);

// Renders `source` through `plugin` (already configured) into `outPath`,
// drawing `plotPath` if not empty. Nothing appears unless all succeeds.
RenderSummary renderSource(PluginHost& plugin, AudioSource& source, const std::string& outPath,
                           const RenderOptions& options, const std::string& plotPath,
                           const PlotLabels& labels);

// The whole job for one file: checks, loads the plug-in, configures it,
// renders, saves --save-preset, and prints the summary. Throws RenderError.
void renderFile(const RenderOptions& options, const std::string& inPath,
                const std::string& outPath);

// "Name value, Name value, ..." as the plug-in shows its parameters.
std::string parameterSummary(const PluginHost& plugin);

// Prints a block of text to standard output in one write.
void printText(const std::string& text);

} // namespace mellix::render
