#include "app/demo.h"

#include "app/demo_signal.h"
#include "app/open_plugin.h"
#include "app/parameter_setting.h"
#include "app/render.h"
#include "media/audio_file.h"

#include <filesystem>
#include <memory>

namespace mellix::render {

namespace {

// Strong enough to hear and see. The output level rises with the strength
// (x 2.024 at 0.8); Output 0.5 brings that make-up gain back to x 1.012, so
// the plot's gain change is about what the softening took away. The plot
// names each segment with its level and peak change.
const char* const kDemoSettings[] = {"Mellix=0.8", "Output=0.5", "Dry/Wet=1"};

std::string besideWith(const std::string& path, const std::string& suffix,
                       const std::string& extension) {
    std::filesystem::path p(path);
    return (p.parent_path() / (p.stem().string() + suffix + extension)).string();
}

} // namespace

void runDemo(const RenderOptions& options, const std::string& outPath) {
    const std::string plotPath =
        options.plotPath.empty() ? besideWith(outPath, "", ".png") : options.plotPath;
    const std::string dryPath =
        besideWith(outPath, "-input", std::filesystem::path(outPath).extension().string());
    checkPlotPath(plotPath);

    const std::unique_ptr<HostedPlugin> plugin = openPlugin(options.pluginPath);
    // The demo's settings first; the user's --preset and --set go over them.
    for (const char* text : kDemoSettings) {
        const ParameterSetting s = resolveSetting(*plugin, text);
        plugin->setParameter(s.index, s.value);
    }
    const std::vector<ParameterSetting> timed = configurePlugin(*plugin, options);
    const std::unique_ptr<StagedFile> preset = stagePreset(*plugin, options);

    MemorySource source(synthesizeDemo(), 2, kDemoSampleRate);
    // The dry file is committed with the render, so a failed demo leaves none.
    AudioFileWriter dryWriter(dryPath, 2, static_cast<int>(kDemoSampleRate), options.bits);
    {
        MemorySource dry(source.samples(), 2, kDemoSampleRate);
        std::vector<double> frames(2 * 4096);
        while (const std::size_t n = dry.read(frames.data(), 4096))
            dryWriter.write(frames.data(), n);
    }
    dryWriter.finish();

    PlotLabels labels;
    labels.title = plugin->name() +
                   " demo: slow chord, drums, 110 Hz square and sine, chord + "
                   "drums -> " +
                   std::filesystem::path(outPath).filename().string();
    for (const DemoSegment& segment : kDemoSegments)
        labels.segments.push_back({segment.start, segment.end, segment.name});
    labels.subtitle =
        parameterSummary(*plugin, timed) + (options.doublePrecision ? ", 64-bit" : "");
    // The dry file and the preset go in place with the render, so a failed
    // demo leaves none of them.
    RenderSummary summary = renderSource(*plugin, source, outPath, options, plotPath, labels, timed,
                                         {&dryWriter.stagedFile(), preset.get()});
    summary.input = "demo material (" + dryPath + ")";
    reportSummary(summary, options, "  plot      " + plotPath + "\n");
}

} // namespace mellix::render
