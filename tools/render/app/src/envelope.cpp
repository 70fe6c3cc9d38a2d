/*
 * Condenses the input and output of a render into columns that hold each side's minimum, maximum
 * and energy. The expected length fixes the column count at construction; add then takes
 * consecutive blocks of any size, because the frame position carries over between calls.
 */
#include "app/envelope.h"

#include <algorithm>

namespace mellix::render {

// Never more columns than frames: 100 frames with 800 columns asked for give 100. columns must be
// at least 1, as clamp needs ordered bounds.
Envelope::Envelope(std::int64_t totalFrames, std::size_t columns)
    : total(std::max<std::int64_t>(totalFrames, 1)),
      cols(static_cast<std::size_t>(
          std::clamp<std::int64_t>(total, 1, static_cast<std::int64_t>(columns)))) {}

template <typename Sample>
void Envelope::add(const Sample* in, int inChannels, const Sample* out, int outChannels,
                   std::size_t frames) {
    const auto count = static_cast<std::int64_t>(cols.size());
    for (std::size_t f = 0; f < frames; ++f, ++position) {
        // With 1000 frames and 4 columns, frame 250 opens column 1. Frames beyond the expected
        // total land in the last column.
        const std::int64_t index = std::min(position * count / total, count - 1);
        EnvelopeColumn& c = cols[static_cast<std::size_t>(index)];
        const bool first = c.samples == 0;
        for (int ch = 0; ch < outChannels; ++ch) {
            // A mono input feeds every input: count it once per output channel.
            const double x =
                static_cast<double>(in[f * static_cast<std::size_t>(inChannels) +
                                       static_cast<std::size_t>(std::min(ch, inChannels - 1))]);
            const double y = static_cast<double>(
                out[f * static_cast<std::size_t>(outChannels) + static_cast<std::size_t>(ch)]);
            // Seeds the extremes from real samples, so a column that stays above zero doesn't
            // report 0 as its minimum.
            if (first && ch == 0) {
                c.inMin = c.inMax = x;
                c.outMin = c.outMax = y;
            }
            c.inMin = std::min(c.inMin, x);
            c.inMax = std::max(c.inMax, x);
            c.outMin = std::min(c.outMin, y);
            c.outMax = std::max(c.outMax, y);
            c.inEnergy += x * x;
            c.outEnergy += y * y;
        }
        c.samples += static_cast<std::uint64_t>(outChannels);
    }
}

template void Envelope::add<float>(const float*, int, const float*, int, std::size_t);
template void Envelope::add<double>(const double*, int, const double*, int, std::size_t);

} // namespace mellix::render
