// Built into a test-only WebAssembly module: the signal path's inline sine
// against the module's C library sine, bit for bit, on arguments that reach
// every branch of the library's code and both sides of each of its bounds.
// mellix_sine_check(part) runs one family of arguments and returns how many
// differ; mellix_sine_checked() how many it tried, mellix_sine_first() the
// first that differed (NaN when none).
#include "dsp/musl_sine.h"
#include "support/sine_arguments.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#define MELLIX_CHECK_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

namespace args = mellix::test::sine_arguments;

std::uint64_t tried = 0;
std::uint64_t differing = 0;
double first = std::numeric_limits<double>::quiet_NaN();

// The library's sin behind a call the compiler cannot see through.
double (*volatile librarySin)(double) = [](double x) { return std::sin(x); };

void check(double x) {
    ++tried;
    if (!args::same(librarySin(x), mellix::dsp::musl::sin(x)) && differing++ == 0)
        first = x;
}

} // namespace

MELLIX_CHECK_EXPORT std::int32_t mellix_sine_check(std::int32_t part) {
    tried = 0;
    differing = 0;
    first = std::numeric_limits<double>::quiet_NaN();
    if (part < 0 || part >= static_cast<std::int32_t>(std::size(args::kFamilies)))
        return -1;
    args::forEach(args::kFamilies[part], check);
    return static_cast<std::int32_t>(differing);
}

MELLIX_CHECK_EXPORT double mellix_sine_checked() {
    return static_cast<double>(tried);
}

MELLIX_CHECK_EXPORT double mellix_sine_first() {
    return first;
}
