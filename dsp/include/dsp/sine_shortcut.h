// The stage sine with its one shortcut: below 2^-26 in magnitude the
// library's sin returns its argument unchanged (sin a = a - a^3/6 + ..., and
// a^2/6 is then below half a unit in the last place). Near-silent input
// keeps every slew that small, so it costs no library call. A boundary test
// checks the bound against the library's sin.
#pragma once

#include <cmath>

#if defined(__EMSCRIPTEN__)
#include "musl_sine.h"
#endif

namespace mellix::dsp {

inline constexpr double kSineIdentityBound = 0x1p-26;

#if defined(__EMSCRIPTEN__)
// The browser build's library sine, inline in the chain (the shortcut is
// the library's own first step there).
[[gnu::always_inline]] inline double stageSine(double a) {
    return musl::sin(a);
}
#else
inline double stageSine(double a) {
    return std::fabs(a) < kSineIdentityBound ? a : std::sin(a);
}
#endif

} // namespace mellix::dsp
