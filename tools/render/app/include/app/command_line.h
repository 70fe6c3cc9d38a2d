// The command line: every option, its help text, and what it fills in.
#pragma once

#include "app/render_options.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace mellix::render {

struct CommandLine {
    RenderOptions options;
    std::vector<std::string> files;
    std::string outputDir;
    std::string demoPath;
    int jobs = 1;
    bool jobsGiven = false; // -j was on the command line
    bool info = false;
    bool listPresets = false;
};

// Declares the options on `app`, each filling its field of `c`.
void addOptions(CLI::App& app, CommandLine& c);

// After parsing: the default plug-in, --bits read, the ranges checked.
// Throws UsageError.
void completeOptions(CommandLine& c);

// Levenshtein distance: insertions, deletions and substitutions of one byte.
std::size_t editDistance(const std::string& a, const std::string& b);

// For an option the command line does not know (as given, with or without
// "=value"), the nearest one `app` has, or empty when none is near.
std::string nearestOption(const CLI::App& app, const std::string& given);

} // namespace mellix::render
