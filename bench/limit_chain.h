// The cost floor every benchmark is measured against: each channel's five
// sine-driven gain stages and nothing else (no guard, no dither, no mix).
#pragma once

#include <cmath>
#include <cstddef>

namespace mellix::bench {

struct LimitStage {
    double lastSample = 0.0;
    double gain = 1.0;
};

struct LimitCoefficients {
    double slewScale;
    double followRate;
    double followKeep;
};

// The stage's sine, its gain update held within [0, 1], and the multiply.
inline double limitStage(LimitStage& stage, double x, const LimitCoefficients& k) {
    const double slew = std::fabs(x - stage.lastSample);
    stage.lastSample = x;
    double gain =
        ((1.0 - std::sin(slew * k.slewScale)) * k.followRate) + (k.followKeep * stage.gain);
    gain = gain > 1.0 ? 1.0 : (gain < 0.0 ? 0.0 : gain);
    stage.gain = gain;
    return x * gain;
}

struct LimitChains {
    LimitStage left[5];
    LimitStage right[5];
};

inline void limitBlock(LimitChains& chains, const double* inLeft, const double* inRight,
                       double* outLeft, double* outRight, std::size_t frames,
                       const LimitCoefficients& k) {
    for (std::size_t i = 0; i < frames; ++i) {
        double l = inLeft[i];
        double r = inRight[i];
        // Interleaved: one channel's stage overlaps the other's.
        for (int s = 0; s < 5; ++s) {
            l = limitStage(chains.left[s], l, k);
            r = limitStage(chains.right[s], r, k);
        }
        outLeft[i] = l;
        outRight[i] = r;
    }
}

} // namespace mellix::bench
