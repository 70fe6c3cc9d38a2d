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
// a NaN is not). When the noise is zero (one frame in about fourteen, at
// random) taking it out changes nothing, so the test uses a bound of zero
// then, which nothing passes: the branch is taken only where a non-zero
// noise is taken out again, which real input almost never needs. The noise
// is +0 or positive, so its bits are zero exactly when it is.
inline double guardInput(double x, double noise) {
    const double sum = x + noise;
    const std::uint64_t on =
        std::uint64_t{0} - static_cast<std::uint64_t>(std::bit_cast<std::uint64_t>(noise) != 0);
    const double bound = std::bit_cast<double>(std::bit_cast<std::uint64_t>(kGuardThreshold) & on);
    if (std::fabs(sum) < bound) [[unlikely]]
        return sum - noise;
    return sum;
}

} // namespace mellix::dsp
