// What the plot shows, gathered while rendering: for each column of the plot
// the lowest and highest sample and the energy of input and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mellix::render {

struct EnvelopeColumn {
    double inMin = 0.0, inMax = 0.0, outMin = 0.0, outMax = 0.0;
    double inEnergy = 0.0, outEnergy = 0.0; // sums of squares over every channel
    std::uint64_t samples = 0;              // per side: frames times channels
};

class Envelope {
  public:
    Envelope(std::int64_t totalFrames, std::size_t columns);

    template <typename Sample>
    void add(const Sample* in, int inChannels, const Sample* out, int outChannels,
             std::size_t frames);

    const std::vector<EnvelopeColumn>& columns() const { return cols; }
    std::int64_t totalFrames() const { return total; }

  private:
    std::int64_t total;
    std::int64_t position = 0;
    std::vector<EnvelopeColumn> cols;
};

extern template void Envelope::add<float>(const float*, int, const float*, int, std::size_t);
extern template void Envelope::add<double>(const double*, int, const double*, int, std::size_t);

} // namespace mellix::render
