// The command line a batch worker is started with says what the batch was
// told: every option turned back into arguments parses to the same options.
#include "app/command_line.h"
#include "media/audio_file.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

namespace mellix::render {
namespace {

CommandLine parse(const std::vector<std::string>& args) {
    CLI::App app;
    CommandLine c;
    addOptions(app, c);
    std::vector<std::string> all{"mellix-render"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    app.parse(static_cast<int>(argv.size()), argv.data());
    completeOptions(c);
    return c;
}

TEST(RenderArguments, ParseBackToTheSameOptions) {
    RenderOptions plain;
    plain.pluginPath = "/plug-ins/Mellix.so";
    RenderOptions every;
    every.pluginPath = "/plug ins/with space.lv2";
    every.settings = {"Mellix=0.5", "Output=0.25@1.5s", "2=1@48000f", "-odd name=0"};
    every.presetIn = "--looks-like-an-option.fxp";
    every.presetOut = "saved.fxb";
    every.bitsText = "24";
    every.bits = parseSampleFormat("24");
    every.doublePrecision = true;
    every.blockSize = 7;
    every.tailSeconds = 0.1; // not exact in binary: must come back to the bit
    every.plotPath = "plot.svg";
    every.quiet = true;
    every.progress = false;
    every.batchWorker = true;
    RenderOptions raw = every;
    raw.pluginPath = "raw input";
    raw.inputType = "raw";
    raw.inputRate = 96000;
    raw.inputChannels = 1;
    raw.inputBitsText = "double";
    raw.rawInput = RawInputFormat{96000, 1, SampleFormat::Double};
    for (const RenderOptions& o : {plain, every, raw}) {
        SCOPED_TRACE(o.pluginPath);
        std::vector<std::string> args = renderArguments(o);
        args.insert(args.end(), {"--", "in.wav", "out.wav"});
        const CommandLine c = parse(args);
        EXPECT_EQ(c.options, o);
        EXPECT_EQ(c.files, (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

} // namespace
} // namespace mellix::render
