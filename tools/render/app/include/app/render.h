// One render: an input through a configured plug-in into an output file, in
// blocks, with the level summary, the plot and the progress bar on the way.
#pragma once

#include "app/parameter_setting.h"
#include "app/plot.h"
#include "app/render_options.h"
#include "app/summary.h"
#include "media/audio_stream.h"
#include "media/plugin.h"
#include "media/staged_file.h"

#include <memory>
#include <string>
#include <vector>

namespace mellix::render {

// Restores --preset and applies every untimed --set in order. Returns the
// timed settings, which the render applies at their frames.
std::vector<ParameterSetting> configurePlugin(HostedPlugin& plugin, const RenderOptions& options);

// --save-preset, written now (the state the render starts from) under its
// temporary name, to be put in place with the run's other outputs; null
// when none is asked for. Creating it checks that its folder takes files.
std::unique_ptr<StagedFile> stagePreset(HostedPlugin& plugin, const RenderOptions& options);

// Renders `source` through `plugin` (already configured) into `outPath`,
// applying `timed` at their frames and drawing `plotPath` if not empty.
// Nothing appears unless all succeeds: then OUT, the plot and every file of
// `together` (finished, not yet in place) are put in place at once.
RenderSummary renderSource(HostedPlugin& plugin, AudioSource& source, const std::string& outPath,
                           const RenderOptions& options, const std::string& plotPath,
                           const PlotLabels& labels, const std::vector<ParameterSetting>& timed,
                           const std::vector<StagedFile*>& together = {});

// Prints the summary as the options ask: on standard output (standard error
// when the audio goes there), or with --quiet only its warnings, on
// standard error. `extra` follows the summary.
void reportSummary(const RenderSummary& summary, const RenderOptions& options,
                   const std::string& extra = "");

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
