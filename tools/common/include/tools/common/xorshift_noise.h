// Deterministic white noise for synthesised test material: a 32-bit
// xorshift generator, the same sequence on every machine.
#pragma once

#include <cstdint>

namespace mellix {

class XorshiftNoise {
  public:
    explicit XorshiftNoise(std::uint32_t seed) : state(seed != 0 ? seed : 1u) {}
    // Uniform in [-1, 1).
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

  private:
    std::uint32_t state;
};

} // namespace mellix
