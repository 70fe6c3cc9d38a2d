/*
 * Keeps the parameter values in relaxed atomics and runs blocks of float or double audio through
 * the dsp signal path. Each process call loads the three parameters once into block coefficients,
 * hands them to dsp::processBlock with dspState and a pair of noise counters, then publishes a
 * gain reading taken from the state the block left behind. Both sample formats work on the same
 * dspState, which has no lock, so process and reset calls on one object must not overlap.
 */
#include "model/processor.h"

#include "dsp/block_coefficients.h"
#include "dsp/guard_noise.h"
#include "dsp/processor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace mellix {

namespace {

dsp::BlockCoefficients blockCoefficients(const Processor& processor, float sampleRate) {
    // The signal path holds an unusable float rate to the fallback itself,
    // by the same rule as processingSampleRate: it is not applied twice.
    return dsp::blockCoefficients(sampleRate, processor.parameter(kParamStrength),
                                  processor.parameter(kParamOutput),
                                  processor.parameter(kParamDryWet));
}

// The stages act in series, so their gains multiply: two stages at 0.5 with the rest at 1.0 give
// 0.25.
double chainGain(const std::array<dsp::GainStage, dsp::kStagesPerChannel>& chain) {
    double product = 1.0;
    for (const dsp::GainStage& stage : chain)
        product *= stage.gain;
    return product;
}

} // namespace

void Processor::measureGainChange() {
    // The channel with the lower gain sets the reading: 0.5 on the left and 0.8 on the right read
    // as 0.5, about -6.02 dB before the clamp.
    const double gain = std::min(chainGain(dspState->left), chainGain(dspState->right));
    const double floor = kGainChangeMeter.minimumDb;
    // log10 gives minus infinity for zero and NaN below it, so such gains take the floor directly;
    // a NaN gain fails the comparison too and lands there.
    const double decibels = gain > 0.0 ? 20.0 * std::log10(gain) : floor;
    gainChange.store(static_cast<float>(std::clamp(
                         decibels, floor, static_cast<double>(kGainChangeMeter.maximumDb))),
                     std::memory_order_relaxed);
}

// Both paths' pairs, each on its cache line, from the values a fresh process
// loads.
struct Processor::OwnCounters {
    dsp::NoiseCounterPair floatPath;
    dsp::NoiseCounterPair doublePath;
};

Processor::Processor() : Processor(NoiseCounters::processWide) {}

Processor::Processor(NoiseCounters counters)
    : dspState(std::make_unique<dsp::ProcessorState>()),
      ownCounters(counters == NoiseCounters::ownPerInstance ? std::make_unique<OwnCounters>()
                                                            : nullptr) {
    setParameters(defaultParameterValues());
}

// Defaulted here because unique_ptr can delete an OwnCounters only where that struct is complete.
Processor::~Processor() = default;

// An index that names no parameter is ignored. The value is stored as given, with no range or NaN
// check.
void Processor::setParameter(std::int32_t index, float value) {
    if (isParameterIndex(index))
        values[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float Processor::parameter(std::int32_t index) const {
    return isParameterIndex(index)
               ? values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed)
               : 0.0f;
}

// Each value is loaded on its own, so a copy made while setParameters runs may mix old and new
// values.
ParameterValues Processor::parameters() const {
    ParameterValues result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = values[i].load(std::memory_order_relaxed);
    return result;
}

void Processor::setParameters(const ParameterValues& newValues) {
    for (std::size_t i = 0; i < newValues.size(); ++i)
        values[i].store(newValues[i], std::memory_order_relaxed);
}

void Processor::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        std::int32_t frames, float sampleRate) {
    dsp::processBlock<float>(*dspState, inLeft, inRight, outLeft, outRight, frames,
                             blockCoefficients(*this, sampleRate),
                             ownCounters ? ownCounters->floatPath : dsp::floatPathCounters());
    // Must follow the block, since it reads the stage gains from dspState.
    measureGainChange();
}

void Processor::process(const double* inLeft, const double* inRight, double* outLeft,
                        double* outRight, std::int32_t frames, float sampleRate) {
    dsp::processBlock<double>(*dspState, inLeft, inRight, outLeft, outRight, frames,
                              blockCoefficients(*this, sampleRate),
                              ownCounters ? ownCounters->doublePath : dsp::doublePathCounters());
    measureGainChange();
}

// Parameters keep their values. Counters restart only if this instance owns them; the process-wide
// ones run on.
void Processor::reset() {
    *dspState = dsp::ProcessorState{};
    gainChange.store(0.0f, std::memory_order_relaxed);
    if (ownCounters)
        for (dsp::NoiseCounterPair* pair : {&ownCounters->floatPath, &ownCounters->doublePath}) {
            pair->left.store(dsp::kLeftCounterStart, std::memory_order_relaxed);
            pair->right.store(dsp::kRightCounterStart, std::memory_order_relaxed);
        }
}

} // namespace mellix
