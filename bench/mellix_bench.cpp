// The speed benchmarks: Mellix through its AEffect record, in both paths, at
// three strengths, three block sizes and two sample rates, on music, silence
// and near-silent material; the limit (the bare sine chain) on every signal;
// instances side by side on threads; the guard and dither on their own; and
// the CLAP build beside the VST 2.4 one, also with a value event every 32
// frames.
#include "bench_cases.h"
#include "limit_chain.h"
#include "table_reporter.h"
#include "test_material.h"
#include "vst3_instance.h"

#include "support/hosts.h"

#include "dsp/block_coefficients.h"
#include "dsp/processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

namespace mellix::bench {

// Holds the cases in the order of registration, which is also the row order of the printed table.
// The list is a local static, so it exists from the first call on, and callers append to it
// through the returned reference.
std::vector<BenchCase>& benchCases() {
    static std::vector<BenchCase> cases;
    return cases;
}

namespace {

template <typename Sample> using Signal = test::Stereo<Sample>;

// The built module, loaded once for the whole benchmark run.
const test::Vst2Module& pluginLibrary() {
    static const test::Vst2Module library(test::pluginPath());
    return library;
}

// The CLAP build, loaded once for the whole benchmark run.
const test::ClapModule& clapModule() {
    static const test::ClapModule module{test::clapPluginPath()};
    return module;
}

// Each material is made once, while the cases are registered (on the main
// thread, before any case runs), and shared by every case that reads it. A
// case keeps its material's address: nothing here is touched while cases,
// and the threads of a threaded case, run.
template <typename Sample> const Signal<Sample>* material(Material m, double rate) {
    static std::map<std::tuple<Material, double>, std::unique_ptr<Signal<Sample>>> made;
    auto& slot = made[{m, rate}];
    if (!slot)
        slot = std::make_unique<Signal<Sample>>(
            makeMaterial(m, rate, sizeof(Sample) == sizeof(double)).template as<Sample>());
    return slot.get();
}

// These two are built differently for float and double: the fade ends at another floor and the
// noise is scaled to another smallest normal. Their signal name therefore has to tell the
// precisions apart, and each precision gets its own limit case. The other materials start from the
// same doubles for both.
bool precisionMatters(Material m) {
    return m == Material::Decaying || m == Material::Subnormal;
}

template <typename Sample> std::string signalOf(Material m, double rate) {
    return signalName(materialName(m), precisionMatters(m), sizeof(Sample) == sizeof(double), rate);
}

template <typename Sample>
void processMaterial(benchmark::State& state, const Signal<Sample>& in, double rate, float strength,
                     int block) {
    // Each call creates its own instance and output buffers, so threads running this function side
    // by side share only the input signal and the loaded module.
    test::Instance fx(pluginLibrary().entry());
    if (!fx) {
        // The message tells a module that did not load from one that gave no instance. The return
        // is needed because the set-up below already uses the instance; the reporter counts the
        // skipped case as an error, which makes the exit code 1.
        state.SkipWithError(pluginLibrary().loaded() ? "no instance"
                                                     : pluginLibrary().error().c_str());
        return;
    }
    fx.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    fx.setParameter(0, strength); // the strength
    std::vector<Sample> outLeft(kMaterialFrames);
    std::vector<Sample> outRight(kMaterialFrames);
    // One pass before timing, so that the stages are in their steady state.
    for (std::size_t pos = 0; pos < kMaterialFrames; pos += static_cast<std::size_t>(block))
        fx.process(&in.left[pos], &in.right[pos], &outLeft[pos], &outRight[pos],
                   static_cast<VstInt32>(block));
    // Timing starts again at frame 0, with the plug-in still in the state the first pass left it
    // in.
    std::size_t pos = 0;
    for (auto _ : state) {
        fx.process(&in.left[pos], &in.right[pos], &outLeft[pos], &outRight[pos],
                   static_cast<VstInt32>(block));
        // Makes the compiler treat the output as read by someone else, so the writes of this
        // iteration cannot be dropped or put off past it.
        benchmark::ClobberMemory();
        pos += static_cast<std::size_t>(block);
        // The test for equality relies on the block size dividing kMaterialFrames: 65536 frames
        // are 128 blocks of 512 or 16 of 4096. A size that does not divide it would step over the
        // end and read outside the buffers.
        if (pos == kMaterialFrames)
            pos = 0;
    }
    // One item is one stereo frame, not one sample: 1000 iterations of 512 make 512000 items. The
    // reporter turns the resulting items per second into nanoseconds per frame.
    state.SetItemsProcessed(state.iterations() * block);
}

// The CLAP build through its plug-in record, as a host drives it; with
// `changeEvery` frames, a strength event at every multiple of it, between
// the strength and a hair below it.
template <typename Sample>
void processClap(benchmark::State& state, const Signal<Sample>& in, double rate, float strength,
                 int block, int changeEvery) {
    test::ClapTestHost host;
    test::ClapInstance fx(clapModule(), host);
    if (!fx || !fx.start(rate, static_cast<std::uint32_t>(block))) {
        state.SkipWithError(clapModule().loaded() ? "no CLAP instance"
                                                  : clapModule().error().c_str());
        return;
    }
    fx.flush(test::EventList().value(0, 0, strength));
    test::EventList changes;
    for (int f = 0; changeEvery > 0 && f < block; f += changeEvery)
        changes.value(static_cast<std::uint32_t>(f), 0,
                      (f / changeEvery) % 2 == 0 ? strength : strength * 0.999);
    const clap_input_events* events = changeEvery > 0 ? changes.input() : nullptr;
    std::vector<Sample> outLeft(kMaterialFrames);
    std::vector<Sample> outRight(kMaterialFrames);
    auto run = [&](std::size_t pos) {
        test::StereoBlock<Sample> call(&in.left[pos], &in.right[pos], &outLeft[pos], &outRight[pos],
                                       static_cast<std::uint32_t>(block), events);
        fx.run(call.process);
    };
    for (std::size_t pos = 0; pos < kMaterialFrames; pos += static_cast<std::size_t>(block))
        run(pos);
    std::size_t pos = 0;
    for (auto _ : state) {
        run(pos);
        benchmark::ClobberMemory();
        pos += static_cast<std::size_t>(block);
        if (pos == kMaterialFrames)
            pos = 0;
    }
    state.SetItemsProcessed(state.iterations() * block);
}

// Keeps the case list and the benchmark library in step. The name in the case must equal the one
// the benchmark was registered under, because the reporter stores medians by that name and looks
// them up from the case. Wall-clock time is chosen so that threaded cases show their joint
// throughput rather than the processor time they add up.
void registerCase(const BenchCase& c, benchmark::internal::Benchmark* b) {
    benchCases().push_back(c);
    b->UseRealTime()->Unit(benchmark::kNanosecond);
}

constexpr int kLimitBlock = 512;

void registerLimit(Material m, double rate, bool doublePrecision) {
    const std::string signal =
        signalName(materialName(m), precisionMatters(m), doublePrecision, rate);
    const std::string name = limitName(signal);
    const Signal<double>* inDouble = doublePrecision ? material<double>(m, rate) : nullptr;
    const Signal<float>* inFloat = doublePrecision ? nullptr : material<float>(m, rate);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        // The input the processing path reads, as doubles.
        const Signal<double> in = inDouble != nullptr ? *inDouble : inFloat->as<double>();
        const dsp::BlockCoefficients k =
            dsp::blockCoefficients(static_cast<float>(rate), 1.0f, 1.0f, 1.0f);
        LimitChains chains;
        std::vector<double> outLeft(kMaterialFrames), outRight(kMaterialFrames);
        limitBlock(chains, in.left.data(), in.right.data(), outLeft.data(), outRight.data(),
                   kMaterialFrames, k);
        std::size_t pos = 0;
        for (auto _ : state) {
            limitBlock(chains, &in.left[pos], &in.right[pos], &outLeft[pos], &outRight[pos],
                       kLimitBlock, k);
            benchmark::ClobberMemory();
            pos += kLimitBlock;
            if (pos == kMaterialFrames)
                pos = 0;
        }
        state.SetItemsProcessed(state.iterations() * kLimitBlock);
    });
    registerCase({name, CaseKind::Limit, signal}, b);
}

template <typename Sample>
void registerProcessing(const char* path, const char* strengthName, float strength, Material m,
                        double rate, int block) {
    const std::string name = processingName(path, strengthName, materialName(m), rate, block);
    const Signal<Sample>* in = material<Sample>(m, rate);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        processMaterial<Sample>(state, *in, rate, strength, block);
    });
    registerCase({name, CaseKind::Processing, signalOf<Sample>(m, rate)}, b);
}

template <typename Sample> void registerClap(const char* path, int changeEvery) {
    const std::string name = processingName(path, "1", "music", 44100.0, 512);
    const Signal<Sample>* in = material<Sample>(Material::Music, 44100.0);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        processClap<Sample>(state, *in, 44100.0, 1.0f, 512, changeEvery);
    });
    registerCase({name, CaseKind::Processing, signalOf<Sample>(Material::Music, 44100.0)}, b);
}

// The guard and the dither alone, frame by frame as the processing loop
// runs them, on music: their share of a full frame.
template <typename Sample> void registerParts(const char* path) {
    const std::string name = std::string("parts/guard+dither/") + path;
    const Signal<Sample>* music = material<Sample>(Material::Music, 44100.0);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [music](benchmark::State& state) {
        const Signal<Sample>& in = *music;
        std::vector<Sample> outLeft(kMaterialFrames), outRight(kMaterialFrames);
        dsp::NoiseCounterPair counters;
        std::uint32_t dither = dsp::kDitherSeed;
        std::size_t pos = 0;
        for (auto _ : state) {
            dsp::guardAndDitherBlock<Sample>(dither, &in.left[pos], &in.right[pos], &outLeft[pos],
                                             &outRight[pos], kLimitBlock, counters);
            benchmark::ClobberMemory();
            pos += kLimitBlock;
            if (pos == kMaterialFrames)
                pos = 0;
        }
        state.SetItemsProcessed(state.iterations() * kLimitBlock);
    });
    registerCase({name, CaseKind::Parts, signalName("music", false, false, 44100.0)}, b);
}

// Mellix through the VST3 binary at strength 1 on music, block 512: as is,
// and with an output change every 32 frames (each block cut in 16 pieces).
void registerVst3(const char* path, int changeEvery) {
    constexpr int kBlock = 512;
    constexpr double kRate = 44100.0;
    const std::string name = processingName(path, "1", "music", kRate, kBlock);
    const Signal<float>* music = material<float>(Material::Music, kRate);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        const Signal<float>& in = *music;
        Vst3Instance fx(kRate, 1.0f, changeEvery, kBlock);
        if (!fx) {
            state.SkipWithError(vst3Module().loaded() ? "no instance"
                                                      : vst3Module().error().c_str());
            return;
        }
        std::vector<float> outLeft(kMaterialFrames), outRight(kMaterialFrames);
        for (std::size_t pos = 0; pos < kMaterialFrames; pos += kBlock)
            fx.process(&in.left[pos], &in.right[pos], &outLeft[pos], &outRight[pos], kBlock);
        std::size_t pos = 0;
        for (auto _ : state) {
            fx.process(&in.left[pos], &in.right[pos], &outLeft[pos], &outRight[pos], kBlock);
            benchmark::ClobberMemory();
            pos += kBlock;
            if (pos == kMaterialFrames)
                pos = 0;
        }
        state.SetItemsProcessed(state.iterations() * kBlock);
    });
    registerCase({name, CaseKind::Processing, signalOf<float>(Material::Music, kRate)}, b);
}

void registerThreads(int threads) {
    const std::string name = threadsName(threads);
    const Signal<float>* music = material<float>(Material::Music, 44100.0);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [music](benchmark::State& state) {
        processMaterial<float>(state, *music, 44100.0, 1.0f, 512);
    });
    b->Threads(threads);
    registerCase({name, CaseKind::Threads, signalName("music", false, false, 44100.0), threads}, b);
}

void registerAll() {
    const double rates[] = {44100.0, 96000.0};
    const int blocks[] = {64, 512, 4096};
    const struct {
        const char* name;
        float value;
    } strengths[] = {{"0", 0.0f}, {"0.5", 0.5f}, {"1", 1.0f}};
    const Material nearSilent[] = {Material::Tiny, Material::Decaying, Material::Subnormal};

    // Music and silence are processed at both rates and so need a limit at both; the near-silent
    // materials run at 44.1 kHz only.
    for (const double rate : rates) {
        registerLimit(Material::Music, rate, false);
        registerLimit(Material::Silence, rate, false);
    }
    for (const Material m : nearSilent) {
        registerLimit(m, 44100.0, false);
        if (precisionMatters(m))
            registerLimit(m, 44100.0, true);
    }
    // Two materials, three strengths, two rates and three block sizes give 36 cases for each
    // sample type.
    for (const Material m : {Material::Music, Material::Silence})
        for (const auto& s : strengths)
            for (const double rate : rates)
                for (const int block : blocks) {
                    registerProcessing<float>("float", s.name, s.value, m, rate, block);
                    registerProcessing<double>("double", s.name, s.value, m, rate, block);
                }
    for (const Material m : nearSilent)
        for (const auto& s : strengths) {
            registerProcessing<float>("float", s.name, s.value, m, 44100.0, 512);
            registerProcessing<double>("double", s.name, s.value, m, 44100.0, 512);
        }
    registerParts<float>("float");
    registerParts<double>("double");
    registerClap<float>("clap/float", 0);
    registerClap<double>("clap/double", 0);
    registerClap<float>("clap-ev32/float", 32);
    registerClap<double>("clap-ev32/double", 32);
    registerVst3("vst3", 0);
    registerVst3("vst3+changes32", 32);

    // The counts 1 and 8 must stay, whatever the machine, because the scaling target compares
    // them. The core count joins if it is above 1 and not yet listed: 6 cores give 1, 2, 4, 6, 8.
    // An unknown count is reported as 0 and is left out.
    std::vector<int> threadCounts = {1, 2, 4, 8};
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores > 1 &&
        std::find(threadCounts.begin(), threadCounts.end(), cores) == threadCounts.end())
        threadCounts.push_back(cores);
    std::sort(threadCounts.begin(), threadCounts.end());
    for (const int n : threadCounts)
        registerThreads(n);
}

// The modules are loaded before any case runs, so that the threads of a
// threaded case find them loaded and only read them.
void loadModules() {
    pluginLibrary();
    clapModule();
    vst3Module();
}

} // namespace
} // namespace mellix::bench

int main(int argc, char** argv) {
    mellix::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    mellix::bench::loadModules();
    mellix::bench::TableReporter table;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return ran > 0 && !table.failed() ? 0 : 1;
}
