// The values a processing call derives once, before its frame loop, from the
// sample rate and the three parameters.
#pragma once

#include <cmath>

namespace mellix::dsp {

// The double nearest 1/44100: the chain is tuned at 44.1 kHz.
inline constexpr double kReferenceRateScale = 2.2675736961451248e-05;
inline constexpr double kFallbackSampleRate = 44100.0;

struct BlockCoefficients {
    double overallScale;
    double intensity;
    double outputGain;
    double wet;
    double slewScale;
    double followRate;
    double followKeep;
};

// A rate of zero, below zero or not finite would wipe the stages' gains;
// such a block runs as if at 44.1 kHz.
inline double processingSampleRate(float hostRate) {
    const double rate = hostRate;
    return (rate > 0.0 && std::isfinite(rate)) ? rate : kFallbackSampleRate;
}

inline BlockCoefficients blockCoefficients(float hostRate, float strength, float output,
                                           float dryWet) {
    BlockCoefficients k{};
    k.overallScale = processingSampleRate(hostRate) * kReferenceRateScale;
    // The one single-precision step: the square is rounded to float.
    const float strengthSquared = strength * strength;
    k.intensity = static_cast<double>(strengthSquared);
    k.outputGain = static_cast<double>(output) * (k.intensity * 1.6 + 1.0);
    k.wet = static_cast<double>(dryWet);
    k.slewScale = k.intensity * 24.0;
    k.followRate = (k.intensity / k.overallScale) * 0.083;
    k.followKeep = 1.0 - k.followRate;
    return k;
}

} // namespace mellix::dsp
