// The process-wide noise counters, starting from their load values.
#include "dsp/guard_noise.h"

namespace mellix::dsp {

namespace {
NoiseCounterPair floatCounters;
NoiseCounterPair doubleCounters;
} // namespace

NoiseCounterPair& floatPathCounters() {
    return floatCounters;
}
NoiseCounterPair& doublePathCounters() {
    return doubleCounters;
}

} // namespace mellix::dsp
