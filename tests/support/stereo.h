// Two channels of samples, the one buffer shape the tests, the benchmarks
// and the signal makers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace mellix::test {

template <typename Sample> struct Stereo {
    std::vector<Sample> left;
    std::vector<Sample> right;

    Stereo() = default;
    explicit Stereo(std::size_t frames, Sample fill = Sample{})
        : left(frames, fill), right(frames, fill) {}
    Stereo(std::vector<Sample> l, std::vector<Sample> r)
        : left(std::move(l)), right(std::move(r)) {}

    std::int32_t frames() const { return static_cast<std::int32_t>(left.size()); }

    // The same frames in another sample type.
    template <typename Other> Stereo<Other> as() const {
        return {std::vector<Other>(left.begin(), left.end()),
                std::vector<Other>(right.begin(), right.end())};
    }
};

} // namespace mellix::test
