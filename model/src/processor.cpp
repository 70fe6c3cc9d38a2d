#include "model/processor.h"

#include "dsp/block_coefficients.h"
#include "dsp/guard_noise.h"

namespace mellix {

Processor::Processor() {
    setParameters(defaultParameterValues());
}

void Processor::setParameter(std::int32_t index, float value) {
    if (isParameterIndex(index))
        values[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float Processor::parameter(std::int32_t index) const {
    return isParameterIndex(index)
               ? values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed)
               : 0.0f;
}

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

dsp::BlockCoefficients Processor::blockCoefficients(float sampleRate) const {
    return dsp::blockCoefficients(sampleRate, parameter(kParamStrength), parameter(kParamOutput),
                                  parameter(kParamDryWet));
}

void Processor::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        std::int32_t frames, float sampleRate) {
    dsp::processBlock<float>(dspState, inLeft, inRight, outLeft, outRight, frames,
                             blockCoefficients(sampleRate), dsp::floatPathCounters());
}

void Processor::process(const double* inLeft, const double* inRight, double* outLeft,
                        double* outRight, std::int32_t frames, float sampleRate) {
    dsp::processBlock<double>(dspState, inLeft, inRight, outLeft, outRight, frames,
                              blockCoefficients(sampleRate), dsp::doublePathCounters());
}

void Processor::reset() {
    dspState = dsp::ProcessorState{};
}

} // namespace mellix
