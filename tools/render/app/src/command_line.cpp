/*
 * Turns the command line into a CommandLine that the rest of the program can act on, and suggests
 * an option for a mistyped one. addOptions binds CLI11 options straight to the fields of the
 * caller's struct, so parsing fills it in place. completeOptions has to run after that parse: it
 * fills in the default plug-in, turns the sample format texts into values and refuses combinations
 * that a check on a single option cannot see. nearestOption works apart from both, comparing a
 * given word with the names registered in the app by means of editDistance.
 */
#include "app/command_line.h"

#include "app/self_path.h"
#include "model/version.h"
#include "render/render_error.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <vector>

namespace mellix::render {

namespace {

// 1,048,576 frames, the largest block --block accepts.
constexpr int kMaxBlock = 1 << 20;
// Equal to kMaxWorkers in batch.cpp, whose table has one slot per running worker. A worker beyond
// the last slot would go unrecorded, and a stop signal would not be passed on to it, so raise the
// two together.
constexpr int kMaxJobs = 256;
// A day of silence: beyond any tail an effect rings for, and its frame count
// stays far inside the integer range at any sample rate.
constexpr double kMaxTailSeconds = 86400.0;
// Beyond any rate audio is recorded at.
constexpr int kMaxRawRate = 4 * 768000;

} // namespace

// CLI11 keeps references to the fields of `c`, so `c` must outlive the parse and stay where it is.
// A field whose option is not given keeps the default from its struct, which completeOptions
// relies on to tell what was asked for.
void addOptions(CLI::App& app, CommandLine& c) {
    RenderOptions& o = c.options;
    app.set_version_flag("--version", std::string("mellix-render ") + kVersionString);
    app.add_option("files", c.files,
                   "IN OUT; or several inputs with -o DIR. - as IN reads standard input (any "
                   "format the renderer reads), - as OUT writes standard output (see --type)");
    app.add_option("--plugin", o.pluginPath,
                   "plug-in to load: a VST 2.4 library, a VST3 bundle directory (PATH.vst3), an "
                   "LV2 bundle directory (PATH.lv2), an "
                   "LV2 plug-in URI, looked up in LV2_PATH or the default LV2 folders, or a CLAP "
                   "module (PATH.clap) (default: "
                   "the Mellix.so built or installed beside this program)");
    // An option bound to a vector would otherwise go on taking the words after it: in "--set
    // Mellix=0.7 in.wav out.wav" the two files would become settings. With extra arguments off,
    // each --set takes one value, and repeats append in order.
    app.add_option("--set", o.settings,
                   "NAME=VALUE or INDEX=VALUE: a parameter by its name or symbol (any case: "
                   "Dry/Wet or drywet) or its index, "
                   "value normalised 0..1, from the start; NAME=VALUE@TIME sets it from TIME on, "
                   "in frames (48000f, or 48000) or seconds (1.5s), inside the input and --tail; "
                   "repeatable, applied in order")
        ->allow_extra_args(false);
    app.add_option("--preset", o.presetIn,
                   "restore state first: a factory preset by name or slug (any case: \"Drum Bus "
                   "Tame\" or drum-bus-tame; see --list-presets), or a .fxp program, a .fxb bank "
                   "or a raw state chunk (a file of that name wins over a preset)");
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
    // Has no range check here; completeOptions applies the limits after the parse.
    app.add_option("--tail", o.tailSeconds,
                   "seconds of silence processed after the input (0 to 86400)");
    app.add_option("--plot", o.plotPath,
                   "draw input and output envelopes and the gain change (.png or .svg); with -o, "
                   "one per file beside its output, in this file's format");
    app.add_option("-t,--type", o.outputType,
                   "what - as OUT writes: wav (the default) or raw (headerless samples as --bits "
                   "says, little-endian)");
    app.add_option("--input-type", o.inputType,
                   "raw: the inputs (a file, or - for standard input) are headerless "
                   "little-endian samples, channels interleaved, described by --input-rate, "
                   "--input-channels and --input-bits");
    // The range starts at 1, as does that of --input-channels, so that 0 in the field can only
    // mean that the option was not given.
    app.add_option("--input-rate", o.inputRate, "with --input-type raw: the sample rate in Hz")
        ->check(CLI::Range(1, kMaxRawRate));
    app.add_option("--input-channels", o.inputChannels, "with --input-type raw: 1 or 2 channels")
        ->check(CLI::Range(1, 2));
    app.add_option("--input-bits", o.inputBitsText,
                   "with --input-type raw: 16, 24, 32, float (the default) or double");
    app.add_flag("-q,--quiet", o.quiet,
                 "print nothing but errors and warnings (no summary, no progress bar)");
    // For batch workers, which run side by side: one bar per terminal.
    app.add_flag("--no-progress{false}", o.progress, "no progress bar")->group("");
    // A batch's own workers: a stop is reported by the batch.
    app.add_flag("--batch-worker", o.batchWorker, "started by a batch for one file")->group("");
    app.add_option("-o,--output-dir", c.outputDir, "render every input into this directory");
    // At least 1, since runBatch starts workers only while fewer than this many run: with 0 it
    // would start none and then wait for a child that does not exist.
    app.add_option("-j,--jobs", c.jobs, "with -o: files rendered at once, each in its own process")
        ->check(CLI::Range(1, kMaxJobs));
    app.add_flag("--info", c.info,
                 "print what the plug-in reports about itself, after --preset and --set (the "
                 "state at the start)");
    app.add_flag("--list-presets", c.listPresets,
                 "print the factory presets, their values and the level change each gives on the "
                 "demo material");
    app.add_option("--demo", c.demoPath,
                   "render synthesised test material to this file, with a plot beside it");
    app.footer("A setting with a time splits the processing block at that frame, so that the "
               "value applies from exactly there.\n"
               "Exit status: 0 when every output was written; 1 when a render failed (nothing "
               "under OUT's name, or --save-preset's, changed); 2 for a usage error (the command "
               "line itself is wrong); killed by the signal that stopped it.\n"
               "Examples (in this order; the first makes demo-input.wav, the third warm.fxp; "
               "build/default is the build tree):\n"
               "  mellix-render --demo demo.wav\n"
               "  mellix-render demo-input.wav out.flac --set Mellix=0.7 --plot out.png\n"
               "  mellix-render --set Mellix=0.7 --set Output=0.9 --save-preset warm.fxp\n"
               "  mellix-render demo-input.wav out.wav --set Mellix=0.2 --set Mellix=0.9@2.5s\n"
               "  mellix-render --plugin build/default/lv2/mellix.lv2 demo-input.wav out.wav\n"
               "  LV2_PATH=build/default/lv2 mellix-render --plugin urn:tallowpine:mellix "
               "demo-input.wav out.wav\n"
               "  mellix-render --plugin build/default/clap/Mellix.clap demo-input.wav out.wav\n"
               "  mellix-render -o rendered -j 4 --preset warm.fxp demo.wav demo-input.wav\n"
               "  mellix-render --preset warm.fxp --info\n"
               "  mellix-render - - --preset parallel-soften < demo-input.wav | aplay\n"
               "  arecord -f FLOAT_LE -r 48000 -c 2 -t raw | mellix-render --input-type raw "
               "--input-rate 48000 --input-channels 2 - out.wav");
}

// Throws UsageError for a value or combination it refuses. The default plug-in is looked up first,
// so when none is found that RenderError comes before any complaint about the other options.
void completeOptions(CommandLine& c) {
    RenderOptions& o = c.options;
    if (o.pluginPath.empty())
        o.pluginPath = defaultPluginPath();
    if (!o.bitsText.empty())
        o.bits = parseSampleFormat(o.bitsText);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. Both ends, 0 and 86400, are accepted.
    if (!(o.tailSeconds >= 0.0 && o.tailSeconds <= kMaxTailSeconds))
        throw UsageError("--tail takes 0 to 86400 seconds of silence");
    // True when at least one of the three was given, since 0 and an empty text are their defaults.
    const bool describesRaw = o.inputRate != 0 || o.inputChannels != 0 || !o.inputBitsText.empty();
    if (o.inputType.empty()) {
        if (describesRaw)
            throw UsageError("--input-rate, --input-channels and --input-bits describe raw "
                             "input: add --input-type raw");
    } else if (o.inputType != "raw") {
        throw UsageError("--input-type takes raw (other inputs say their own type), not '" +
                         o.inputType + "'");
    } else if (o.inputRate == 0 || o.inputChannels == 0) {
        throw UsageError("--input-type raw needs --input-rate and --input-channels");
    } else {
        // Rate and channels must be given, but the sample format may be left out and is then
        // float.
        SampleFormat samples = SampleFormat::Float;
        if (!o.inputBitsText.empty()) {
            // parseSampleFormat serves --bits as well, so its error is replaced by one that names
            // --input-bits and the values it takes.
            try {
                samples = parseSampleFormat(o.inputBitsText);
            } catch (const UsageError&) {
                throw UsageError("--input-bits takes 16, 24, 32, float or double, not '" +
                                 o.inputBitsText + "'");
            }
        }
        // The only place that sets rawInput: for other inputs it stays unset.
        o.rawInput = RawInputFormat{o.inputRate, o.inputChannels, samples};
    }
}

// Counts the single-character insertions, deletions and substitutions that turn `a` into `b`,
// case-sensitively: "--blok" to "--block" is 1. One row of the usual table is enough, updated in
// place for each character of `a`. If either text is empty, the result is the other's length.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The previous row's value one column to the left, kept aside because row[j - 1] is
        // already overwritten when column j needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The cheapest of dropping a[i - 1], inserting b[j - 1], or matching the two, which
            // costs 0 when they are equal and 1 otherwise.
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Measures `given` against every long and short name with its dashes on, as the user types them.
// For "--blok=256" the name is "--blok", "--block" is at distance 1, and the limit for 6
// characters is 2, so "--block" is returned.
std::string nearestOption(const CLI::App& app, const std::string& given) {
    const std::string name = given.substr(0, given.find('='));
    std::string best;
    std::size_t bestDistance = 0;
    for (const CLI::Option* option : app.get_options()) {
        std::vector<std::string> names;
        for (const std::string& l : option->get_lnames())
            names.push_back("--" + l);
        for (const std::string& s : option->get_snames())
            names.push_back("-" + s);
        for (const std::string& candidate : names) {
            const std::size_t d = editDistance(name, candidate);
            // The first candidate is taken whatever its distance, as bestDistance means nothing
            // before that. On a tie the earlier one stays.
            if (best.empty() || d < bestDistance) {
                best = candidate;
                bestDistance = d;
            }
        }
    }
    // Near: a typo or two, never a different word.
    const std::size_t limit = std::max<std::size_t>(1, std::min<std::size_t>(3, name.size() / 3));
    // The limit counts the dashes: 1 up to 5 characters, 2 from 6 to 8, and 3 from 9 on. A name
    // that matches exactly is not offered, as it would only repeat what was typed.
    return bestDistance <= limit && best != name ? best : "";
}

} // namespace mellix::render
