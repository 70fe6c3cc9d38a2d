// The input guard: a tiny noise keeps the chain's arithmetic clear of
// subnormal numbers, and is taken out again only where the sum would still
// lie below the smallest normal float.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace mellix::dsp {

inline constexpr double kGuardThreshold = 1.2e-38;

// x + noise, less the noise again if the sum is within the bound (strictly;
// a NaN is not). Where it is not taken out, subtracting +0 instead leaves the
// sum exactly as it is (x - +0 is x for every x, a negative zero and NaN
// included), so the step is a mask and a subtraction: no branch, which the
// frames with zero noise (one in about fourteen, at random) would mispredict,
// and a loop over a tile of frames vectorises.
inline double guardInput(double x, double noise) {
    const double sum = x + noise;
    const std::uint64_t within =
        std::uint64_t{0} - static_cast<std::uint64_t>(std::fabs(sum) < kGuardThreshold);
    return sum - std::bit_cast<double>(std::bit_cast<std::uint64_t>(noise) & within);
}

} // namespace mellix::dsp
