// The native float path, as a plug-in instance in a fresh process runs it, for
// the browser build's tests: planar float input (all left samples, then all
// right) from a file, planar float output to a file, in blocks of 512.
// Usage: mellix-web-reference <in.f32> <out.f32> <rate> <strength> <output> <dryWet> [--time]
// With --time it also prints the best of five runs' nanoseconds per frame,
// each on a fresh instance, for the browser build's speed benchmark.
// mellix-web-reference --presets prints the factory presets, one a line:
// slug, tab, name, tab, the three values as exact decimals.
#include "formats/common/ieee_guard.h"
#include "model/parameters.h"
#include "model/presets.h"
#include "model/processor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--presets") {
        for (const mellix::FactoryPreset& preset : mellix::kFactoryPresets)
            std::printf("%s\t%s\t%.9g\t%.9g\t%.9g\n", preset.slug, preset.name,
                        static_cast<double>(preset.values[0]),
                        static_cast<double>(preset.values[1]),
                        static_cast<double>(preset.values[2]));
        return 0;
    }
    const bool timed = argc == 8 && std::string_view(argv[7]) == "--time";
    if (argc != 7 && !timed) {
        std::fprintf(stderr, "usage: %s in.f32 out.f32 rate strength output dryWet\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || bytes.size() % (2 * sizeof(float)) != 0) {
        std::fprintf(stderr, "%s: cannot read planar stereo float input\n", argv[1]);
        return 1;
    }
    const std::size_t frames = bytes.size() / (2 * sizeof(float));
    std::vector<float> samples(2 * frames);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(samples.data()));
    std::vector<float> out(2 * frames);

    const mellix::formats::ScopedIeeeArithmetic ieee;
    const float rate = std::strtof(argv[3], nullptr);
    const auto render = [&] {
        mellix::Processor processor;
        processor.setParameter(mellix::kParamStrength, std::strtof(argv[4], nullptr));
        processor.setParameter(mellix::kParamOutput, std::strtof(argv[5], nullptr));
        processor.setParameter(mellix::kParamDryWet, std::strtof(argv[6], nullptr));
        constexpr std::size_t kBlock = 512;
        for (std::size_t at = 0; at < frames; at += kBlock) {
            const auto n = static_cast<std::int32_t>(std::min(kBlock, frames - at));
            processor.process(samples.data() + at, samples.data() + frames + at, out.data() + at,
                              out.data() + frames + at, n, rate);
        }
    };
    render();
    // Written before any timing run: those go on from the first run's noise
    // counters, which are process-wide.
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()),
               static_cast<std::streamsize>(out.size() * sizeof(float)));
    if (!file)
        return 1;
    if (timed) {
        double best = 1e300;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            render();
            const std::chrono::duration<double, std::nano> took =
                std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count() / static_cast<double>(frames));
        }
        std::printf("%.2f\n", best);
    }

    return 0;
}
