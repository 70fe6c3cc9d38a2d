/*
 * Gathers benchmark results as they come in and turns them into a table and a list of met or
 * missed targets at the end. The benchmark library calls ReportContext first, then ReportRuns as
 * results arrive, and Finalize last. ReportRuns stores the time per frame under the case name in
 * nsPerFrame, and the printing methods read it back through find with names built by the same
 * helpers that name the cases. A case that was not run comes back as NaN, which passes through the
 * ratios and ends up as "not measured". Progress and errors go to stderr, the report to stdout.
 */
#include "table_reporter.h"

#include "bench_cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mellix::bench {

namespace {

// One stereo frame at 44.1 kHz lasts this long.
constexpr double kRealTimeFrameNs = 1e9 / 44100.0;

// These lists are used to build case names for the targets. An entry without a matching measured
// case turns the target it feeds into "not measured".
const char* kPaths[] = {"float", "double"};
const char* kStrengths[] = {"0", "0.5", "1"};
const int kBlocks[] = {64, 512, 4096};
const double kRates[] = {44100.0, 96000.0};
const char* kNearSilent[] = {"tiny", "decaying", "subnormal"};

void verdict(const char* what, double measured, const char* relation, double target, bool met) {
    if (std::isnan(measured)) {
        std::printf("  %-58s     n/a  (target %s %.2f)  not measured\n", what, relation, target);
        return;
    }
    std::printf("  %-58s %7.3f  (target %s %.2f)  %s\n", what, measured, relation, target,
                met ? "met" : "MISSED");
}

// The worst of a set of ratios; NaN (not measured) if any is missing.
struct Worst {
    // Must start on the losing side, 0.0 when looking for the highest and 1e300 for the lowest, so
    // that the first ratio replaces it.
    double value;
    // True for targets with an upper limit, where the largest ratio is the worst; false for lower
    // limits, where the smallest is.
    bool highest;
    // Once NaN, the value stays NaN. Without the explicit test std::max(1.02, NaN) would return
    // 1.02, and a target could pass on an incomplete set.
    void add(double ratio) {
        if (std::isnan(ratio) || std::isnan(value))
            value = std::nan("");
        else
            value = highest ? std::max(value, ratio) : std::min(value, ratio);
    }
};

} // namespace

bool TableReporter::ReportContext(const Context& context) {
    std::fprintf(stderr, "%d cpus at %.0f MHz; %zu cases registered\n", context.cpu_info.num_cpus,
                 context.cpu_info.cycles_per_second / 1e6, benchCases().size());
    // Returning false would tell the benchmark library not to run the benchmarks.
    return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) {
            std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(),
                         run.error_message.c_str());
            ++errors;
            continue;
        }
        // With repetitions take the median; a single run stands for itself.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // With repetitions, the individual runs and the other aggregates are skipped, so a case is
        // stored from its median alone.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        // The counter has to count stereo frames for the result to be ns per frame: 5e7 per second
        // gives 20 ns. A missing or non-positive rate is skipped, which also avoids dividing by
        // zero.
        const auto rate = run.counters.find("items_per_second");
        if (rate == run.counters.end() || rate->second.value <= 0.0)
            continue;
        // The bare name, without the suffixes the library adds for things like repetitions or
        // threads, so it equals the names find is asked for.
        const std::string& name = run.run_name.function_name;
        nsPerFrame[name] = 1e9 / rate->second.value;
        std::fprintf(stderr, "  %-34s %10.2f ns/frame\n", name.c_str(), nsPerFrame[name]);
    }
}

// NaN stands for "not measured", so callers can divide results without checking them first and
// test the final ratio once.
double TableReporter::find(const std::string& name) const {
    const auto it = nsPerFrame.find(name);
    return it != nsPerFrame.end() ? it->second : std::nan("");
}

void TableReporter::Finalize() {
    printTable();
    printTargets();
}

void TableReporter::printTable() const {
    const double oneThread = find(threadsName(1));
    std::printf("%-34s %12s %12s %10s %10s\n", "case", "ns/frame", "x realtime", "/ limit",
                "scaling");
    for (const BenchCase& c : benchCases()) {
        const double ns = find(c.name);
        if (std::isnan(ns))
            continue;
        // A filtered run may leave out the limit or the one-thread case:
        // their columns then stay empty.
        const double limit = find(limitName(c.signal));
        // Real time is the length of a 44.1 kHz frame, about 22675.7 ns, over the measured time:
        // 20 ns per frame prints as 1133.8.
        std::printf("%-34s %12.2f %12.1f", c.name.c_str(), ns, kRealTimeFrameNs / ns);
        if (std::isnan(limit))
            std::printf(" %10s", "-");
        else
            std::printf(" %10.3f", ns / limit);
        // Scaling is the speed-up over one thread divided by the thread count. From 20 ns on one
        // thread to 3.125 ns on 8 is 6.4 times as fast, or 80%.
        if (c.kind == CaseKind::Threads) {
            if (std::isnan(oneThread))
                std::printf(" %10s", "-");
            else
                std::printf(" %9.1f%%", 100.0 * oneThread / ns / c.threads);
        }
        std::printf("\n");
    }
}

void TableReporter::printTargets() const {
    std::printf("\nTargets (medians; worst case over block sizes and rates where they vary)\n");
    char what[128];
    for (const char* path : kPaths) {
        // Fresh for each path, then fed six ratios, from two rates and three block sizes. One
        // missing case among them leaves that target unmeasured.
        Worst worstLimit{0.0, true}, worstFrozen{1e300, false}, worstSilence{1e300, false};
        for (const double rate : kRates) {
            const std::string music = signalName("music", false, false, rate);
            for (const int block : kBlocks) {
                const double s1 = find(processingName(path, "1", "music", rate, block));
                const double s0 = find(processingName(path, "0", "music", rate, block));
                const double quiet = find(processingName(path, "1", "silence", rate, block));
                // The limit depends on the signal and its rate but not on the block size, so the
                // three block sizes share one limit.
                worstLimit.add(s1 / find(limitName(music)));
                worstFrozen.add(s1 / s0);
                worstSilence.add(s1 / quiet);
            }
        }
        std::snprintf(what, sizeof what, "%s, strength 1, music: time / limit", path);
        verdict(what, worstLimit.value, "<=", 1.10, worstLimit.value <= 1.10);
        std::snprintf(what, sizeof what, "%s, music: strength 1 time / strength 0 time", path);
        verdict(what, worstFrozen.value, ">=", 8.0, worstFrozen.value >= 8.0);
        std::snprintf(what, sizeof what, "%s, strength 1: music time / silence time", path);
        verdict(what, worstSilence.value, ">=", 3.0, worstSilence.value >= 3.0);
    }
    Worst worstPaths{0.0, true};
    for (const double rate : kRates)
        for (const int block : kBlocks)
            worstPaths.add(find(processingName("double", "1", "music", rate, block)) /
                           find(processingName("float", "1", "music", rate, block)));
    verdict("double / float, strength 1, music", worstPaths.value, "<=", 1.05,
            worstPaths.value <= 1.05);

    // Time per frame is the inverse of throughput, so one thread over eight gives the gain in
    // frames per second: 20 / 2.5 = 8.
    const double eight = find(threadsName(1)) / find(threadsName(8));
    verdict("8 instances on 8 threads: frames per second / one", eight, ">=", 7.0, eight >= 7.0);

    for (const char* path : kPaths) {
        // This name is put together by hand and has to match the registered case letter for
        // letter.
        const double parts = find(std::string("parts/guard+dither/") + path);
        const double frame = find(processingName(path, "1", "music", 44100.0, 512));
        std::snprintf(what, sizeof what, "%s: guard and dither alone / strength-1 frame", path);
        verdict(what, parts / frame, "<=", 0.10, parts / frame <= 0.10);
    }

    const double vst2 = find(processingName("float", "1", "music", 44100.0, 512));
    const double vst3 = find(processingName("vst3", "1", "music", 44100.0, 512));
    const double vst3Changes = find(processingName("vst3+changes32", "1", "music", 44100.0, 512));
    verdict("VST3 / VST 2.4, float, strength 1, music, block 512", vst3 / vst2, "<=", 1.02,
            vst3 / vst2 <= 1.02);
    verdict("VST3, a change every 32 frames / no changes", vst3Changes / vst3, "<=", 1.05,
            vst3Changes / vst3 <= 1.05);

    for (const char* path : kPaths) {
        Worst worst{0.0, true};
        for (const char* strength : kStrengths) {
            // The near-silent materials are compared with music at the same strength, so the cost
            // of the strength itself cancels out. Nine ratios go into one verdict per path.
            const double music = find(processingName(path, strength, "music", 44100.0, 512));
            for (const char* material : kNearSilent)
                worst.add(find(processingName(path, strength, material, 44100.0, 512)) / music);
        }
        std::snprintf(what, sizeof what, "%s: near-silent time / music time, every strength", path);
        verdict(what, worst.value, "<=", 1.10, worst.value <= 1.10);
    }

    // The CLAP build, strength 1, music at 44.1 kHz, block 512.
    for (const char* path : kPaths) {
        const std::string clap = std::string("clap/") + path;
        const double plain = find(processingName(clap.c_str(), "1", "music", 44100.0, 512));
        // Hides the outer vst2, which is the float case, because here the baseline has to follow
        // the path.
        const double vst2 = find(processingName(path, "1", "music", 44100.0, 512));
        std::snprintf(what, sizeof what, "CLAP / VST 2.4, %s, strength 1, block 512", path);
        verdict(what, plain / vst2, "<=", 1.02, plain / vst2 <= 1.02);
        const std::string changing = std::string("clap-ev32/") + path;
        // Measured against the plain CLAP run, not VST 2.4, so the ratio shows the cost of the
        // changes alone.
        const double cut = find(processingName(changing.c_str(), "1", "music", 44100.0, 512));
        std::snprintf(what, sizeof what, "CLAP, %s: a change every 32 frames / none", path);
        verdict(what, cut / plain, "<=", 1.05, cut / plain <= 1.05);
    }
}

} // namespace mellix::bench
