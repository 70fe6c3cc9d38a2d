/*
 * Renders an audio source through a hosted plug-in into an output file, with an optional plot and
 * saved preset. renderFile opens the input and the plug-in, applies the preset and settings, and
 * hands over to renderSource, which checks, sets up, runs BlockLoop and commits the results. Files
 * are staged first and put in place together at the end, so an error thrown earlier leaves the old
 * ones alone. The plug-in must be configured and its preset staged before rendering starts, since
 * timed settings change its state during the run.
 */
#include "app/render.h"
#include "app/factory_presets.h"
#include "app/open_plugin.h"

#include "app/envelope.h"
#include "app/progress_bar.h"
#include "media/audio_file.h"
#include "media/preset_io.h"
#include "media/staged_file.h"
#include "render/render_error.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace mellix::render {

namespace {

// More channels than this is not a plug-in this tool can feed.
constexpr int kMaxPluginChannels = 64;
// Files shorter than this render before a bar would be worth drawing.
constexpr double kProgressMinimumSeconds = 2.0;

// Non-interleaved blocks for the plug-in, and the table of channel pointers
// it is handed.
template <typename Sample> struct ChannelBuffers {
    // The pointers aim into the vectors in samples, so neither those vectors nor their sizes may
    // change after construction, and a copy of this struct would still point at the original's
    // data.
    ChannelBuffers(std::size_t channels, std::size_t frames)
        : samples(channels, std::vector<Sample>(frames)) {
        for (auto& channel : samples)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<Sample>> samples;
    std::vector<Sample*> pointers;
};

// One render's working state, held by reference or plain pointer: everything named here must
// outlive run(). A null envelope means that no plot was asked for.
struct BlockLoop {
    HostedPlugin& plugin;
    AudioSource& source;
    AudioSink& sink;
    std::size_t block;
    std::int64_t tailFrames;
    RenderSummary& summary;
    Envelope* envelope;
    ProgressBar& bar;

    // Reads the file, then `tailFrames` of silence, block by block. A mono
    // file feeds every input; inputs beyond a stereo file's two get silence.
    template <typename Sample> void run() {
        const int fileChannels = source.channels();
        const auto inputs = static_cast<std::size_t>(plugin.numInputs());
        const auto outputs = static_cast<std::size_t>(plugin.numOutputs());
        const auto fileStride = static_cast<std::size_t>(fileChannels);
        std::vector<Sample> fileFrames(block * fileStride);
        std::vector<Sample> outFrames(block * outputs);
        // A plug-in without inputs still gets one silent channel, so the pointer table it is
        // handed is not empty.
        ChannelBuffers<Sample> in(std::max<std::size_t>(inputs, 1), block);
        ChannelBuffers<Sample> out(outputs, block);

        std::int64_t done = 0;
        std::int64_t tailLeft = tailFrames;
        bool fileDone = false;
        for (;;) {
            std::size_t n = 0;
            bool fromFile = false;
            // A read of 0 frames marks the end of the file; after that the source is not read
            // again and the tail takes over. A short read is still processed as a block of n
            // frames.
            if (!fileDone) {
                n = source.read(fileFrames.data(), block);
                fromFile = n > 0;
                fileDone = n == 0;
            }
            if (fileDone) {
                // With a tail of 1000 frames and blocks of 512, the passes take 512 and 488
                // frames; the next finds 0 left and ends the loop.
                n = static_cast<std::size_t>(
                    std::min<std::int64_t>(tailLeft, static_cast<std::int64_t>(block)));
                if (n == 0)
                    break;
                tailLeft -= static_cast<std::int64_t>(n);
                // Clears the last file block, which would otherwise be fed again as the tail and
                // drawn in the envelope.
                std::fill(fileFrames.begin(), fileFrames.end(), Sample(0));
            }
            for (std::size_t ch = 0; ch < inputs; ++ch) {
                // For a mono file each input reads channel 0. For a stereo file, inputs 0 and 1
                // read their own channel and input 2 onwards is not fed.
                const bool fed = ch < fileStride || fileChannels == 1;
                const std::size_t from = fileChannels == 1 ? 0 : ch;
                for (std::size_t f = 0; f < n; ++f)
                    in.samples[ch][f] = fed ? fileFrames[f * fileStride + from] : Sample(0);
            }
            plugin.process(in.pointers.data(), out.pointers.data(), static_cast<int>(n));
            for (std::size_t ch = 0; ch < outputs; ++ch)
                for (std::size_t f = 0; f < n; ++f)
                    outFrames[f * outputs + ch] = out.samples[ch][f];
            sink.write(outFrames.data(), n);

            // Only file frames count towards the input figures; the tail's silence would lower the
            // input RMS.
            if (fromFile) {
                summary.inputFrames += static_cast<std::int64_t>(n);
                summary.inputLevel.add(fileFrames.data(), n, fileChannels);
            }
            summary.outputLevel.add(outFrames.data(), n, static_cast<int>(outputs));
            if (envelope != nullptr)
                envelope->add(fileFrames.data(), fileChannels, outFrames.data(),
                              static_cast<int>(outputs), n);
            done += static_cast<std::int64_t>(n);
            bar.update(done);
        }
        summary.tailFrames = tailFrames - tailLeft;
    }
};

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

void checkCanProcess(const HostedPlugin& plugin, bool doublePrecision) {
    // No inputs is allowed, but at least one output is needed, as there would be nothing to write.
    if (plugin.numOutputs() < 1 || plugin.numOutputs() > kMaxPluginChannels ||
        plugin.numInputs() < 0 || plugin.numInputs() > kMaxPluginChannels)
        throw RenderError("plug-in " + plugin.location() + " reports " +
                          std::to_string(plugin.numInputs()) + " inputs and " +
                          std::to_string(plugin.numOutputs()) + " outputs; cannot render");
    // missingPath gives an empty string when the plug-in can process at this precision; otherwise
    // its text completes the error message.
    const std::string missing = plugin.missingPath(doublePrecision);
    if (!missing.empty())
        throw RenderError((doublePrecision ? "--double: plug-in " : "plug-in ") +
                          plugin.location() + " " + missing);
}

void printText(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once so that the text keeps its place relative to what goes to stderr.
    std::fflush(stdout);
}

std::string parameterSummary(const HostedPlugin& plugin,
                             const std::vector<ParameterSetting>& timed) {
    std::string text;
    for (int i = 0; i < plugin.numParameters(); ++i) {
        std::string display = plugin.parameterDisplay(i);
        // Strips the padding some displays carry in front. For a display of spaces alone the
        // search gives npos, and erase then empties the string.
        display.erase(0, display.find_first_not_of(' '));
        const std::string label = plugin.parameterLabel(i);
        text += (i == 0 ? "" : ", ") + plugin.parameterName(i) + " " + display +
                (label.empty() ? "" : " " + label);
    }
    if (!timed.empty())
        text += ", then " + std::to_string(timed.size()) + " timed setting" +
                (timed.size() == 1 ? "" : "s");
    return text;
}

std::vector<ParameterSetting> configurePlugin(HostedPlugin& plugin, const RenderOptions& options) {
    // A factory preset's name wins over a file of the same name; only when none matches is the
    // text passed on to loadPreset. The preset comes before the settings so that they override it.
    if (!options.presetIn.empty() && !applyFactoryPreset(plugin, options.presetIn)) {
        refuseUnknownPresetName(options.presetIn);
        loadPreset(plugin, options.presetIn);
    }
    // Resolve every setting before applying any, so a bad one changes nothing.
    std::vector<ParameterSetting> settings;
    for (const std::string& text : options.settings)
        settings.push_back(resolveSetting(plugin, text));
    std::vector<ParameterSetting> timed;
    // Untimed settings are applied in the order given, so the last one for a parameter wins. Timed
    // ones are handed back for renderSource to schedule once the plug-in has started.
    for (const ParameterSetting& s : settings) {
        if (s.timed())
            timed.push_back(s);
        else
            plugin.setParameter(s.index, s.value);
    }
    return timed;
}

std::unique_ptr<StagedFile> stagePreset(HostedPlugin& plugin, const RenderOptions& options) {
    if (options.presetOut.empty())
        return nullptr;
    // The bytes are made before the file is staged, so a failure here leaves nothing staged. The
    // caller must keep the returned object until it is committed; null means that no preset was
    // asked for.
    const std::vector<std::uint8_t> bytes = presetFileBytes(plugin, options.presetOut);
    auto staged = std::make_unique<StagedFile>(options.presetOut);
    writeStaged(*staged, bytes.data(), bytes.size());
    staged->closeFd();
    return staged;
}

void reportSummary(const RenderSummary& summary, const RenderOptions& options,
                   const std::string& extra) {
    if (options.quiet) {
        const std::string warnings = formatWarnings(summary);
        // Quiet drops the figures but still reports warnings.
        std::fputs(warnings.c_str(), stderr);
    } else if (summary.output == "-") {
        // With "-" the audio itself goes to standard output, so the summary must keep off it.
        const std::string text = formatSummary(summary) + extra;
        std::fputs(text.c_str(), stderr);
    } else {
        printText(formatSummary(summary) + extra);
    }
}

RenderSummary renderSource(HostedPlugin& plugin, AudioSource& source, const std::string& outPath,
                           const RenderOptions& options, const std::string& plotPath,
                           const PlotLabels& labels, const std::vector<ParameterSetting>& timed,
                           const std::vector<StagedFile*>& together) {
    checkCanProcess(plugin, options.doublePrecision);
    // The plot is staged only once the audio is rendered: refuse a plot the
    // user may not write before that.
    if (!plotPath.empty()) {
        checkPlotPath(plotPath);
        checkReplaceable(plotPath);
    }
    const double rate = source.sampleRate();
    const auto tailFrames = static_cast<std::int64_t>(std::llround(options.tailSeconds * rate));
    // At 48000 Hz a tail of 0.5 s is 24000 frames, so a source of 96000 frames gives 120000. A
    // negative count from the source means its length is unknown, and expected is then -1.
    const std::int64_t expected = source.frames() >= 0 ? source.frames() + tailFrames : -1;
    std::vector<std::int64_t> frames;
    // Timed settings are turned into frame numbers before the writer is made; frames[i] belongs to
    // timed[i].
    for (const ParameterSetting& s : timed)
        frames.push_back(settingFrame(s, rate, expected));
    AudioFileWriter writer(outPath, plugin.numOutputs(), static_cast<int>(rate), options.bits,
                           options.outputType.empty() ? "wav" : options.outputType);

    RenderSummary summary;
    summary.output = outPath;
    summary.sampleRate = rate;
    summary.inputChannels = source.channels();
    summary.integerFormat = writer.integerFormat();
    summary.outputFormat = writer.sampleDescription();
    writer.checkLength(expected);
    std::unique_ptr<Envelope> envelope;
    if (!plotPath.empty())
        envelope = std::make_unique<Envelope>(expected, kPlotColumns);
    // The bar needs a known length of over two seconds: at 48000 Hz, more than 96000 frames.
    const bool showBar = !options.quiet && options.progress && expected > 0 &&
                         static_cast<double>(expected) / rate > kProgressMinimumSeconds;
    ProgressBar bar(expected, showBar);

    const auto start = std::chrono::steady_clock::now();
    // The plug-in is started before settings are scheduled on it, and with the same precision that
    // picks run<double>() or run<float>() below.
    plugin.start(rate, options.blockSize, options.doublePrecision);
    for (std::size_t i = 0; i < timed.size(); ++i)
        plugin.setParameterAt(frames[i], timed[i].index, timed[i].value);
    BlockLoop loop{plugin,     source,  writer,         static_cast<std::size_t>(options.blockSize),
                   tailFrames, summary, envelope.get(), bar};
    if (options.doublePrecision)
        loop.run<double>();
    else
        loop.run<float>();
    plugin.stop();
    bar.finish();

    // The audio is finished and the plot written before anything is committed, so a failure in
    // either leaves all the targets as they were.
    writer.finish();
    std::unique_ptr<StagedFile> plot;
    if (envelope)
        plot = writePlot(plotPath, *envelope, rate, labels);
    CommitList outputs;
    // Entries may be null: renderFile passes its preset pointer even when no preset is saved.
    for (StagedFile* file : together)
        if (file != nullptr)
            outputs.add(*file);
    if (plot)
        outputs.add(*plot);
    outputs.add(writer.stagedFile());
    outputs.commitAll();
    // The time covers writing the plot and committing as well as processing, but not loading the
    // plug-in.
    summary.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
}

void renderFile(const RenderOptions& options, const std::string& inPath,
                const std::string& outPath) {
    // Paths are checked before the input is opened, and the plot path before the plug-in is
    // loaded, so a bad one fails early.
    checkOutputPath(inPath, outPath);
    AudioFileReader reader(inPath, options.rawInput);
    if (!options.plotPath.empty())
        checkPlotPath(options.plotPath);
    const std::unique_ptr<HostedPlugin> plugin = openPlugin(options.pluginPath);
    // The preset holds the state the render starts from; it is written now
    // and put in place with OUT once the render has succeeded, so a failed
    // run changes neither.
    const std::vector<ParameterSetting> timed = configurePlugin(*plugin, options);
    const std::unique_ptr<StagedFile> preset = stagePreset(*plugin, options);
    PlotLabels labels;
    labels.title = plugin->name() + ": " + fileName(reader.name()) + " -> " +
                   (outPath == "-" ? "standard output" : fileName(outPath));
    labels.subtitle =
        parameterSummary(*plugin, timed) + (options.doublePrecision ? ", 64-bit" : "");
    RenderSummary summary = renderSource(*plugin, reader, outPath, options, options.plotPath,
                                         labels, timed, {preset.get()});
    // renderSource sees only an AudioSource, so the input's name is filled in here, before the
    // summary prints it.
    summary.input = reader.name();
    reportSummary(summary, options);
}

} // namespace mellix::render
