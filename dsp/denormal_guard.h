// The input guard: a tiny noise keeps the chain's arithmetic clear of
// subnormal numbers, and is taken out again only where the sum would still
// lie below the smallest normal float.
#pragma once

#include <cmath>

namespace mellix::dsp {

inline constexpr double kGuardThreshold = 1.2e-38;

inline double guardInput(double x, double noise) {
    const double sum = x + noise;
    // |sum| < T is x < T && -x < T: both false for NaN. A select, not a branch.
    return std::fabs(sum) < kGuardThreshold ? sum - noise : sum;
}

} // namespace mellix::dsp
