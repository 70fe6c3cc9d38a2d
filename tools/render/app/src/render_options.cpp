/*
 * Turns a RenderOptions back into command-line words, the reverse of parsing them. Switches appear
 * only when they differ from the default, and the input and output paths are not part of the list.
 */
#include "app/render_options.h"

#include <cstdio>

namespace mellix::render {

namespace {

// Enough digits that the number reads back as the same double.
std::string exactText(double value) {
    char text[40];
    // 0.1 becomes 0.10000000000000001; the longest result, with sign and exponent, is 24
    // characters.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

std::vector<std::string> renderArguments(const RenderOptions& o) {
    std::vector<std::string> args;
    // An empty value leaves the option out. Name and value are separate words, so spaces need no
    // quoting.
    auto option = [&](const char* name, const std::string& value) {
        if (!value.empty())
            args.insert(args.end(), {name, value});
    };
    option("--plugin", o.pluginPath);
    // The order is kept because configurePlugin lets a later setting override an earlier one.
    for (const std::string& s : o.settings)
        args.insert(args.end(), {"--set", s});
    option("--preset", o.presetIn);
    option("--save-preset", o.presetOut);
    option("--bits", o.bitsText);
    if (o.doublePrecision)
        args.push_back("--double");
    option("--block", std::to_string(o.blockSize));
    option("--tail", exactText(o.tailSeconds));
    option("--plot", o.plotPath);
    option("--type", o.outputType);
    option("--input-type", o.inputType);
    // Zero stands for not given.
    if (o.inputRate != 0)
        option("--input-rate", std::to_string(o.inputRate));
    if (o.inputChannels != 0)
        option("--input-channels", std::to_string(o.inputChannels));
    option("--input-bits", o.inputBitsText);
    if (o.quiet)
        args.push_back("--quiet");
    if (!o.progress)
        args.push_back("--no-progress");
    if (o.batchWorker)
        args.push_back("--batch-worker");
    return args;
}

} // namespace mellix::render
