#include "render.h"

#include "abi/vst2/vst_constants.h"
#include "audio_file.h"
#include "envelope.h"
#include "parameter_setting.h"
#include "preset_io.h"
#include "progress_bar.h"
#include "render_error.h"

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
constexpr VstInt32 kMaxPluginChannels = 64;
// Files shorter than this render before a bar would be worth drawing.
constexpr double kProgressMinimumSeconds = 2.0;

void checkCanProcess(const PluginHost& plugin, bool doublePrecision) {
    if (plugin.numOutputs() < 1 || plugin.numOutputs() > kMaxPluginChannels ||
        plugin.numInputs() < 0 || plugin.numInputs() > kMaxPluginChannels)
        throw RenderError("plug-in " + plugin.path() + " reports " +
                          std::to_string(plugin.numInputs()) + " inputs and " +
                          std::to_string(plugin.numOutputs()) + " outputs; cannot render");
    if (doublePrecision) {
        if (!plugin.hasFlag(effFlagsCanDoubleReplacing) ||
            plugin.record().processDoubleReplacing == nullptr)
            throw RenderError("--double: plug-in " + plugin.path() +
                              " does not declare 64-bit processing");
    } else if (!plugin.hasFlag(effFlagsCanReplacing) ||
               plugin.record().processReplacing == nullptr) {
        throw RenderError("plug-in " + plugin.path() +
                          " does not declare 32-bit replacing processing");
    }
}

struct BlockLoop {
    PluginHost& plugin;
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
        std::vector<std::vector<Sample>> in(std::max<std::size_t>(inputs, 1),
                                            std::vector<Sample>(block));
        std::vector<std::vector<Sample>> out(outputs, std::vector<Sample>(block));
        std::vector<Sample*> inPtr, outPtr;
        for (auto& channel : in)
            inPtr.push_back(channel.data());
        for (auto& channel : out)
            outPtr.push_back(channel.data());

        std::int64_t done = 0;
        std::int64_t tailLeft = tailFrames;
        bool fileDone = false;
        for (;;) {
            std::size_t n = 0;
            bool fromFile = false;
            if (!fileDone) {
                n = source.read(fileFrames.data(), block);
                fromFile = n > 0;
                fileDone = n == 0;
            }
            if (fileDone) {
                n = static_cast<std::size_t>(
                    std::min<std::int64_t>(tailLeft, static_cast<std::int64_t>(block)));
                if (n == 0)
                    break;
                tailLeft -= static_cast<std::int64_t>(n);
                std::fill(fileFrames.begin(), fileFrames.end(), Sample(0));
            }
            for (std::size_t ch = 0; ch < inputs; ++ch) {
                const bool fed = ch < fileStride || fileChannels == 1;
                const std::size_t from = fileChannels == 1 ? 0 : ch;
                for (std::size_t f = 0; f < n; ++f)
                    in[ch][f] = fed ? fileFrames[f * fileStride + from] : Sample(0);
            }
            plugin.process(inPtr.data(), outPtr.data(), static_cast<VstInt32>(n));
            for (std::size_t ch = 0; ch < outputs; ++ch)
                for (std::size_t f = 0; f < n; ++f)
                    outFrames[f * outputs + ch] = out[ch][f];
            sink.write(outFrames.data(), n);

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

void printText(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string parameterSummary(const PluginHost& plugin) {
    std::string text;
    for (VstInt32 i = 0; i < plugin.numParams(); ++i) {
        std::string display = plugin.parameterDisplay(i);
        display.erase(0, display.find_first_not_of(' '));
        const std::string label = plugin.parameterLabel(i);
        text += (i == 0 ? "" : ", ") + plugin.parameterName(i) + " " + display +
                (label.empty() ? "" : " " + label);
    }
    return text;
}

void configurePlugin(const PluginHost& plugin, const RenderOptions& options) {
    if (!options.presetIn.empty())
        loadPreset(plugin, options.presetIn);
    // Resolve every setting before applying any, so a bad one changes nothing.
    std::vector<ParameterSetting> settings;
    for (const std::string& text : options.settings)
        settings.push_back(resolveSetting(plugin, text));
    for (const ParameterSetting& s : settings)
        plugin.setParameter(s.index, s.value);
    if (!options.presetOut.empty())
        savePreset(plugin, options.presetOut);
}

RenderSummary renderSource(PluginHost& plugin, AudioSource& source, const std::string& outPath,
                           const RenderOptions& options, const std::string& plotPath,
                           const PlotLabels& labels) {
    checkCanProcess(plugin, options.doublePrecision);
    if (!plotPath.empty())
        checkPlotPath(plotPath);
    const double rate = source.sampleRate();
    const auto tailFrames = static_cast<std::int64_t>(std::llround(options.tailSeconds * rate));
    AudioFileWriter writer(outPath, plugin.numOutputs(), static_cast<int>(rate), options.bits);

    RenderSummary summary;
    summary.output = outPath;
    summary.sampleRate = rate;
    summary.inputChannels = source.channels();
    summary.integerFormat = writer.integerFormat();
    const std::int64_t expected = source.frames() >= 0 ? source.frames() + tailFrames : -1;
    writer.checkLength(expected);
    std::unique_ptr<Envelope> envelope;
    if (!plotPath.empty())
        envelope = std::make_unique<Envelope>(expected, kPlotColumns);
    const bool showBar = !options.quiet && expected > 0 &&
                         static_cast<double>(expected) / rate > kProgressMinimumSeconds;
    ProgressBar bar(expected, showBar);

    const auto start = std::chrono::steady_clock::now();
    plugin.switchOn(static_cast<float>(rate), options.blockSize, options.doublePrecision);
    BlockLoop loop{plugin,     source,  writer,         static_cast<std::size_t>(options.blockSize),
                   tailFrames, summary, envelope.get(), bar};
    if (options.doublePrecision)
        loop.run<double>();
    else
        loop.run<float>();
    plugin.switchOff();
    bar.finish();

    if (envelope)
        writePlot(plotPath, *envelope, rate, labels);
    writer.commit();
    summary.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
}

void renderFile(const RenderOptions& options, const std::string& inPath,
                const std::string& outPath) {
    checkOutputPath(inPath, outPath);
    AudioFileReader reader(inPath);
    if (!options.plotPath.empty())
        checkPlotPath(options.plotPath);
    PluginHost plugin(options.pluginPath);
    // The preset is saved once the render has succeeded: a failed run
    // leaves no new file. Rendering leaves the parameters as they were.
    RenderOptions configured = options;
    configured.presetOut.clear();
    configurePlugin(plugin, configured);
    PlotLabels labels;
    labels.title = plugin.text(effGetEffectName, 0, kVstMaxEffectNameLen) + ": " +
                   fileName(inPath) + " -> " + fileName(outPath);
    labels.subtitle = parameterSummary(plugin) + (options.doublePrecision ? ", 64-bit" : "");
    RenderSummary summary =
        renderSource(plugin, reader, outPath, options, options.plotPath, labels);
    summary.input = inPath;
    if (!options.presetOut.empty())
        savePreset(plugin, options.presetOut);
    printText(formatSummary(summary));
}

} // namespace mellix::render
