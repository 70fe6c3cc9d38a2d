// The same material and parameter changes rendered through the VST3 binary
// (changes as queue points inside the host's blocks) and through the VST 2.4
// module (each block cut at the changes, the values set between the
// pieces), so the two can be compared bit for bit.
#pragma once

#include "support/hosts.h"

#include <cstdint>
#include <vector>

namespace mellix::test::vst3 {

template <typename Sample> struct Signal {
    std::vector<Sample> left;
    std::vector<Sample> right;
};

// A change of one parameter at a frame of the whole render, as a host sends
// it to VST3 (normalised, maybe out of range or NaN).
struct Change {
    std::int64_t frame;
    std::int32_t param;
    double value;
};

// The host's block lengths, cycled until the material is used up.
using Blocks = std::vector<std::int32_t>;

template <typename Sample> Signal<Sample> noiseSignal(std::size_t frames, std::uint32_t seed);

// Fresh VST 2.4 instance: sample rate as float, switched on, then the blocks.
template <typename Sample>
Signal<Sample> renderVst2(const Vst2Module& vst2, double sampleRate, const Signal<Sample>& input,
                          const Blocks& blocks, const std::vector<Change>& changes);

// A VST3 instance that start() has been called on; `inPlace` passes the
// output buffers as inputs too, as Ardour does.
template <typename Sample>
Signal<Sample> renderVst3(Vst3Instance& plugin, const Signal<Sample>& input, const Blocks& blocks,
                          const std::vector<Change>& changes, bool inPlace = false);

} // namespace mellix::test::vst3
