// Deterministic input material for the benchmarks: music-like stereo
// (harmonics, transients, noise), digital silence, the near-silent signals
// that would breed subnormal numbers in an unguarded chain, and the extreme
// signal (alternating +-1e30) that drives every stage's sine far out.
#pragma once

#include "support/stereo.h"

#include <cstddef>

namespace mellix::bench {

enum class Material { Music, Silence, Tiny, Decaying, Subnormal, Extreme, HugeNoise };

const char* materialName(Material material);

// Every material is this many frames long, a multiple of every block size.
inline constexpr std::size_t kMaterialFrames = 65536;

// The material at a sample rate, for the given sample type's precision:
// the subnormal material is subnormal in that type (float or double).
test::Stereo<double> makeMaterial(Material material, double sampleRate, bool doublePrecision);

} // namespace mellix::bench
