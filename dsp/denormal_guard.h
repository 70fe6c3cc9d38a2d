// The input guard: a tiny noise keeps the chain's arithmetic clear of
// subnormal numbers, and is taken out again only where the sum would still
// lie below the smallest normal float.
#pragma once

namespace mellix::dsp {

inline constexpr double kGuardThreshold = 1.2e-38;

inline double guardInput(double x, double noise) {
    x = x + noise;
    if (x < kGuardThreshold && -x < kGuardThreshold) // both false for NaN
        x = x - noise;
    return x;
}

} // namespace mellix::dsp
