// Deterministic stereo test material: harmonics, steps and noise.
#pragma once

#include "support/stereo.h"

#include <cmath>
#include <cstdint>

namespace mellix::test {

// The seed fixes the whole signal. Left carries two tones, hiss and a square step; right carries
// one tone and the same hiss with its sign flipped, so the channels are never plain copies.
template <typename Sample> Stereo<Sample> musicLike(std::size_t frames, std::uint32_t seed = 1) {
    Stereo<Sample> signal(frames);
    std::uint32_t noise = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i);
        // The top 24 bits divided by 2^24 give 0 up to just below 1, so the hiss stays within
        // -0.025 to 0.025.
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.05;
        const double step = (i / 97) % 2 == 0 ? 0.3 : -0.3; // fast transients
        const double tone = 0.4 * std::sin(0.031 * t) + 0.2 * std::sin(0.173 * t);
        signal.left[i] = static_cast<Sample>(tone + hiss + step);
        signal.right[i] = static_cast<Sample>(0.5 * std::sin(0.057 * t + 1.0) - hiss);
    }
    return signal;
}

} // namespace mellix::test
