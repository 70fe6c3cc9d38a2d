// Writes mellix-parameters.js, the parameters as the page names them, from
// the model's table: the AudioWorklet must declare its parameters before the
// module is there to ask, and the page and its API default to the same
// values. One entry per parameter in index order, in the fields of an
// AudioParamDescriptor.
// Usage: generate_parameters OUTPUT
#include "model/parameters.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The shortest text that reads back as the same float.
std::string number(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_parameters OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// The plug-in's parameters as the page and its AudioWorklet name them, in\n"
           "// index order, with their defaults and ranges.\n"
           "// Generated from the plug-in's parameter table; do not edit.\n"
           "export const parameters = [\n";
    for (std::size_t i = 0; i < mellix::kParameters.size(); ++i) {
        const mellix::ParameterInfo& p = mellix::kParameters[i];
        out << "  { name: '" << mellix::kWebParameterNames[i]
            << "', defaultValue: " << number(p.defaultValue) << ", minValue: " << number(p.minimum)
            << ", maxValue: " << number(p.maximum) << " },\n";
    }
    out << "];\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "generate_parameters: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
