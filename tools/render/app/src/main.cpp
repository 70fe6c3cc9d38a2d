// mellix-render: renders audio files through a plug-in, VST 2.4, VST3, LV2 or
// CLAP (by default the Mellix built beside this program). Parses the command line,
// picks the mode (info, demo, one file, batch, preset only) and reports
// errors once.
#include "app/batch.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/factory_presets.h"
#include "app/open_plugin.h"
#include "app/parameter_setting.h"
#include "app/plugin_copies.h"
#include "app/plugin_info.h"
#include "app/render.h"
#include "media/audio_file.h"
#include "media/staged_file.h"
#include "render/render_error.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <memory>

namespace {

using namespace mellix::render;

// --save-preset is written before any audio: on an input it would destroy
// it, and on OUT the render would replace it.
void checkPresetOut(const CommandLine& c) {
    const std::string& preset = c.options.presetOut;
    if (preset.empty())
        return;
    // Two files without -o are IN and OUT; in every other case all the files count as inputs.
    const bool single = c.outputDir.empty() && c.files.size() == 2;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        if (!sameFile(preset, c.files[i]))
            continue;
        if (single && i == 1)
            throw UsageError("--save-preset " + preset + " is also OUT; give them other names");
        throw UsageError("refusing to overwrite the input: --save-preset " + preset + " is " +
                         c.files[i]);
    }
}

// A time means a point in a render; without one it would silently do nothing.
void checkTimesHaveARender(const CommandLine& c) {
    // A demo counts as a render too, although it has no input files.
    if (!c.files.empty() || !c.demoPath.empty())
        return;
    for (const std::string& s : c.options.settings)
        if (hasTime(s))
            throw UsageError("--set " + s + ": a setting with a time needs something to render");
}

// Puts --save-preset in place for a run that renders nothing.
void savePresetOnly(HostedPlugin& plugin, const RenderOptions& options) {
    // stagePreset may give a null pointer, and then there is nothing to commit.
    if (const std::unique_ptr<StagedFile> preset = stagePreset(plugin, options))
        preset->commit();
}

// Runs the shared checks before a plug-in is opened, then takes the first mode that fits: listing,
// info, demo, batch, one file, preset only. Info alone may go on into a later mode. Failures leave
// as exceptions for main to turn into exit codes; only a batch reports failure through its return
// value.
int run(CommandLine& c) {
    if (c.options.batchWorker)
        leaveStopReportsToBatch();
    completeOptions(c);
    RenderOptions& o = c.options;
    checkPresetOut(c);
    checkTimesHaveARender(c);
    refuseUnknownPresetName(o.presetIn);
    if (c.jobsGiven && c.outputDir.empty())
        throw UsageError("-j renders several files at once into a directory: add -o DIR (with "
                         "-o the outputs keep their inputs' names)");

    if (c.listPresets) {
        if (!c.files.empty() || !c.demoPath.empty() || c.info)
            throw UsageError("--list-presets lists the factory presets; give it alone");
        // The user's settings are not applied here, because the listing sets the model's
        // parameters itself for each measurement.
        const std::unique_ptr<HostedPlugin> plugin = openPlugin(o.pluginPath);
        printText(factoryPresetListing(*plugin));
        return 0;
    }
    if (c.info) {
        const std::unique_ptr<HostedPlugin> plugin = openPlugin(o.pluginPath);
        configurePlugin(*plugin, o); // --save-preset is written below
        const LoadedPlugin loaded = loadedPlugin(*plugin, o.pluginPath);
        std::fputs(otherCopiesWarning(loaded, otherCopies(loaded)).c_str(), stderr);
        printText(describePlugin(*plugin) + loadedFileLine(loaded));
        // Info ends the run only if nothing else was asked for. Otherwise control falls through,
        // and this block's plug-in is already gone when a later mode opens its own.
        if (c.files.empty() && c.demoPath.empty() && o.presetOut.empty())
            return 0;
    }
    if (!c.demoPath.empty()) {
        if (!c.files.empty() || !c.outputDir.empty())
            throw UsageError("--demo makes its own input; give no files and no -o");
        runDemo(o, c.demoPath);
        return 0;
    }
    if (!c.outputDir.empty()) {
        if (c.files.empty())
            throw UsageError("-o " + c.outputDir + ": no input files given");
        return runBatch(o, c.files, c.outputDir, c.jobs) ? 0 : kExitRenderFailed;
    }
    if (c.files.size() == 2) {
        renderFile(o, c.files[0], c.files[1]);
        return 0;
    }
    // Demo and -o have returned by now, so a preset to save is the only work left.
    if (c.files.empty() && !o.presetOut.empty()) {
        const std::unique_ptr<HostedPlugin> plugin = openPlugin(o.pluginPath);
        configurePlugin(*plugin, o);
        savePresetOnly(*plugin, o);
        return 0;
    }
    // What is left is one file, three or more without -o, or none with nothing to save.
    throw UsageError(c.files.size() == 1
                         ? "missing OUT: give IN OUT, or -o DIR to render into a directory"
                         : "give IN OUT, or several inputs with -o DIR (see --help)");
}

// CLI11's own message, on one line, with the nearest option for one it
// does not know.
int usageFailure(const CLI::App& app, const CLI::ParseError& e, int argc, char** argv) {
    std::string message = e.what();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // After "--" the arguments are file names, not options.
        if (arg == "--")
            break;
        // Skips what cannot be the unknown option: plain words, a lone "-", negative numbers such
        // as -3 or -.5, and arguments that CLI11's message does not mention.
        if (arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1])) ||
            arg[1] == '.' || message.find(arg) == std::string::npos)
            continue;
        const std::string nearest = nearestOption(app, arg);
        if (!nearest.empty()) {
            // One hint is enough, so the search stops at the first argument that has a near
            // option.
            message += " (did you mean " + nearest + "?)";
            break;
        }
    }
    std::fprintf(stderr, "mellix-render: %s; see --help\n", message.c_str());
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Comes first, so it is in place before any mode can stage a file.
    installStagedFileCleanup();
    CLI::App app{"Renders audio files through a VST 2.4, VST3, LV2 or CLAP plug-in.",
                 "mellix-render"};
    CommandLine commandLine;
    addOptions(app, commandLine);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests derive from ParseError in CLI11, so they must be caught before
        // it or they would be reported as usage errors. exit() prints the text and gives the exit
        // code.
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageFailure(app, e, argc, argv);
    }
    // Records that the option was typed, which the value of jobs alone cannot tell; run() refuses
    // -j without -o on this basis. The count is known only after parsing.
    commandLine.jobsGiven = app.count("--jobs") > 0;
    // A UsageError from run() ends with the same exit code as a parse failure; any other exception
    // counts as a failed render. The more specific handler has to stay first.
    try {
        return run(commandLine);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "mellix-render: %s\n", e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mellix-render: %s\n", e.what());
        return kExitRenderFailed;
    }
}
