// Placeholder until the large-argument reduction lands.
#include "dsp/musl_sine.h"

#include <cmath>

namespace mellix::dsp::musl {

double sinLarge(double x) {
    return std::sin(x);
}

} // namespace mellix::dsp::musl
