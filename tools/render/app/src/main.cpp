// mellix-render: renders audio files through a VST 2.4 plug-in (by default
// the Mellix built beside this program). Parses the command line, picks the
// mode (info, demo, one file, batch, preset only) and reports errors once.
#include "batch.h"
#include "demo.h"
#include "plugin_host.h"
#include "plugin_info.h"
#include "render.h"
#include "render_error.h"
#include "self_path.h"
#include "staged_file.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

namespace {

using namespace mellix::render;

constexpr int kMaxBlock = 1 << 20;
constexpr int kMaxJobs = 256;
// A day of silence: beyond any tail an effect rings for, and its frame count
// stays far inside the integer range at any sample rate.
constexpr double kMaxTailSeconds = 86400.0;

struct CommandLine {
    RenderOptions options;
    std::vector<std::string> files;
    std::string outputDir;
    std::string demoPath;
    int jobs = 1;
    bool info = false;
};

void setUp(CLI::App& app, CommandLine& c) {
    RenderOptions& o = c.options;
    app.add_option("files", c.files, "IN OUT; or several inputs with -o DIR");
    app.add_option("--plugin", o.pluginPath,
                   "plug-in library to load (default: the Mellix.so built beside this program)");
    app.add_option("--set", o.settings,
                   "NAME=VALUE or INDEX=VALUE: a parameter by its name (any case) or index, "
                   "value normalised 0..1; repeatable")
        ->allow_extra_args(false);
    app.add_option("--preset", o.presetIn,
                   "restore state first from a .fxp program, a .fxb bank or a raw state chunk");
    app.add_option("--save-preset", o.presetOut,
                   "write the state after the settings: .fxp, .fxb, or any other name for the "
                   "raw chunk");
    app.add_option("--bits", o.bitsText,
                   "output samples: 16, 24 or 32-bit integer, float or double (default: float, "
                   "or 24 where the format holds no floats; none for Ogg and MP3)");
    app.add_flag("--double", o.doublePrecision, "process through the 64-bit path");
    app.add_option("--block", o.blockSize, "frames per processing call (default 512)")
        ->check(CLI::Range(1, kMaxBlock));
    app.add_option("--tail", o.tailSeconds,
                   "seconds of silence processed after the input (0 to 86400)");
    app.add_option("--plot", o.plotPath,
                   "draw input and output envelopes and the gain change (.png or .svg); with -o, "
                   "one per file beside its output, in this file's format");
    app.add_flag("-q,--quiet", o.quiet, "no progress bar");
    app.add_option("-o,--output-dir", c.outputDir, "render every input into this directory");
    app.add_option("-j,--jobs", c.jobs, "with -o: files rendered at once, each in its own process")
        ->check(CLI::Range(1, kMaxJobs));
    app.add_flag("--info", c.info,
                 "print what the plug-in reports about itself, after --preset and --set");
    app.add_option("--demo", c.demoPath,
                   "render synthesised test material to this file, with a plot beside it");
    app.footer("Examples:\n"
               "  mellix-render in.wav out.flac --set Mellix=0.7 --plot out.png\n"
               "  mellix-render -o rendered -j 4 --preset warm.fxp take1.wav take2.aiff\n"
               "  mellix-render --preset warm.fxp --info\n"
               "  mellix-render --set Mellix=0.7 --save-preset warm.fxp\n"
               "  mellix-render --demo demo.wav");
}

// --save-preset is written before any audio: on an input it would destroy
// it, and on OUT the render would replace it.
void checkPresetOut(const CommandLine& c) {
    const std::string& preset = c.options.presetOut;
    if (preset.empty())
        return;
    const bool single = c.outputDir.empty() && c.files.size() == 2;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        if (!sameFile(preset, c.files[i]))
            continue;
        if (single && i == 1)
            throw RenderError("--save-preset " + preset + " is also OUT; give them other names");
        throw RenderError("refusing to overwrite the input: --save-preset " + preset + " is " +
                          c.files[i]);
    }
}

int run(CommandLine& c) {
    RenderOptions& o = c.options;
    if (o.pluginPath.empty())
        o.pluginPath = defaultPluginPath();
    if (!o.bitsText.empty())
        o.bits = parseSampleFormat(o.bitsText);
    if (!(o.tailSeconds >= 0.0 && o.tailSeconds <= kMaxTailSeconds))
        throw RenderError("--tail takes 0 to 86400 seconds of silence");
    checkPresetOut(c);

    if (c.info) {
        PluginHost plugin(o.pluginPath);
        RenderOptions shown = o;
        shown.presetOut.clear(); // saved once, below
        configurePlugin(plugin, shown);
        printText(describePlugin(plugin));
        if (c.files.empty() && c.demoPath.empty() && o.presetOut.empty())
            return 0;
    }
    if (!c.demoPath.empty()) {
        if (!c.files.empty() || !c.outputDir.empty())
            throw RenderError("--demo makes its own input; give no files and no -o");
        runDemo(o, c.demoPath);
        return 0;
    }
    if (!c.outputDir.empty()) {
        if (c.files.empty())
            throw RenderError("-o " + c.outputDir + ": no input files given");
        return runBatch(o, c.files, c.outputDir, c.jobs) ? 0 : 1;
    }
    if (c.files.size() == 2) {
        renderFile(o, c.files[0], c.files[1]);
        return 0;
    }
    if (c.files.empty() && !o.presetOut.empty()) {
        PluginHost plugin(o.pluginPath);
        configurePlugin(plugin, o);
        return 0;
    }
    throw RenderError(c.files.size() == 1
                          ? "missing OUT: give IN OUT, or -o DIR to render into a directory"
                          : "give IN OUT, or several inputs with -o DIR (see --help)");
}

} // namespace

int main(int argc, char** argv) {
    installStagedFileCleanup();
    CLI::App app{"Renders audio files through a VST 2.4 plug-in.", "mellix-render"};
    CommandLine commandLine;
    setUp(app, commandLine);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    try {
        return run(commandLine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mellix-render: %s\n", e.what());
        return 1;
    }
}
