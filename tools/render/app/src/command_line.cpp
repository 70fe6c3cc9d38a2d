#include "app/command_line.h"

#include "app/self_path.h"
#include "model/version.h"
#include "render/render_error.h"

#include <CLI/CLI.hpp>

namespace mellix::render {

namespace {

constexpr int kMaxBlock = 1 << 20;
constexpr int kMaxJobs = 256;
// A day of silence: beyond any tail an effect rings for, and its frame count
// stays far inside the integer range at any sample rate.
constexpr double kMaxTailSeconds = 86400.0;

} // namespace

void addOptions(CLI::App& app, CommandLine& c) {
    RenderOptions& o = c.options;
    app.set_version_flag("--version", std::string("mellix-render ") + kVersionString);
    app.add_option("files", c.files, "IN OUT; or several inputs with -o DIR");
    app.add_option("--plugin", o.pluginPath,
                   "plug-in to load: a VST 2.4 library, a VST3 bundle directory (PATH.vst3), an "
                   "LV2 bundle directory (PATH.lv2) or an "
                   "LV2 plug-in URI, looked up in LV2_PATH or the default LV2 folders (default: "
                   "the Mellix.so built beside this program)");
    app.add_option("--set", o.settings,
                   "NAME=VALUE or INDEX=VALUE: a parameter by its name (any case) or index, "
                   "value normalised 0..1, from the start; NAME=VALUE@TIME sets it from TIME on, "
                   "in frames (48000f, or 48000) or seconds (1.5s), inside the input and --tail; "
                   "repeatable, applied in order")
        ->allow_extra_args(false);
    app.add_option("--preset", o.presetIn,
                   "restore state first from a .fxp program, a .fxb bank or a raw state chunk");
    app.add_option("--save-preset", o.presetOut,
                   "write the state after the settings (the state the render starts from, "
                   "before any @TIME setting): .fxp, .fxb, or any other name for the raw chunk");
    app.add_option("--bits", o.bitsText,
                   "output samples: 16, 24 or 32-bit integer, float or double (default: float, "
                   "or 24 where the format holds no floats; none for Ogg and MP3)");
    app.add_flag("--double", o.doublePrecision,
                 "process through the 64-bit path (VST 2.4 plug-ins that have one; LV2 is "
                 "32-bit only)");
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
                 "print what the plug-in reports about itself, after --preset and --set (the "
                 "state at the start)");
    app.add_option("--demo", c.demoPath,
                   "render synthesised test material to this file, with a plot beside it");
    app.footer("A setting with a time splits the processing block at that frame, so that the "
               "value applies from exactly there.\n"
               "Examples:\n"
               "  mellix-render in.wav out.flac --set Mellix=0.7 --plot out.png\n"
               "  mellix-render in.wav out.wav --set Mellix=0.2 --set Mellix=0.9@2.5s\n"
               "  mellix-render --plugin build/lv2/mellix.lv2 in.wav out.wav\n"
               "  LV2_PATH=build/lv2 mellix-render --plugin urn:tallowpine:mellix in.wav out.wav\n"
               "  mellix-render -o rendered -j 4 --preset warm.fxp take1.wav take2.aiff\n"
               "  mellix-render --preset warm.fxp --info\n"
               "  mellix-render --set Mellix=0.7 --save-preset warm.fxp\n"
               "  mellix-render --demo demo.wav");
}

void completeOptions(CommandLine& c) {
    RenderOptions& o = c.options;
    if (o.pluginPath.empty())
        o.pluginPath = defaultPluginPath();
    if (!o.bitsText.empty())
        o.bits = parseSampleFormat(o.bitsText);
    if (!(o.tailSeconds >= 0.0 && o.tailSeconds <= kMaxTailSeconds))
        throw RenderError("--tail takes 0 to 86400 seconds of silence");
}

} // namespace mellix::render
