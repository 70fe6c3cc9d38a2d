// The stage sine: Mellix's own (musl_sine.h), the same bits in every build.
// One argument at a time for the reference paths, and a tile's arguments at
// once in the widest vector lanes the processor has (sine_lanes.h), chosen
// once when the library loads.
#pragma once

#include "musl_sine.h"

#include <cstdint>

namespace mellix::dsp {

[[gnu::always_inline]] inline double stageSine(double a) {
    return musl::sin(a);
}

// out[j] = stageSine(in[j]) for j < n (n >= 0); out may be in.
void stageSines(const double* in, double* out, std::int32_t n);

// The variants stageSines chooses from, for the tests that prove them equal:
// two lanes in the baseline instruction set, and four lanes, built for AVX2
// on x86 (callable only where wideSinesRun() says so).
void stageSinesBaseline(const double* in, double* out, std::int32_t n);
void stageSinesWide(const double* in, double* out, std::int32_t n);
bool wideSinesRun();

} // namespace mellix::dsp
