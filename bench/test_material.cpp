#include "test_material.h"

#include "tools/common/xorshift_noise.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace mellix::bench {

namespace {

using Noise = XorshiftNoise;

// A tone with eight decaying harmonics, a struck transient every quarter
// second (a noise burst with a fast exponential decay) and a low noise floor.
std::vector<double> music(double rate, double fundamental, std::uint32_t seed) {
    std::vector<double> out(kMaterialFrames);
    Noise noise(seed);
    const double twoPi = 2.0 * std::numbers::pi;
    // Frames between two strikes: 11025 at 44.1 kHz, 24000 at 96 kHz.
    const auto period = static_cast<std::size_t>(rate / 4.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double tone = 0.0;
        for (int h = 1; h <= 8; ++h)
            tone += std::sin(twoPi * fundamental * h * t + h) / (h * h);
        const double sinceHit = static_cast<double>(i % period) / rate;
        // The burst falls to about 37% in a sixtieth of a second. Noise is drawn twice per frame,
        // here and for the floor, so reordering the draws changes the signal.
        const double transient = std::exp(-sinceHit * 60.0) * noise.next();
        out[i] = 0.25 * tone + 0.4 * transient + 0.01 * noise.next();
    }
    return out;
}

std::vector<double> scaledNoise(double amplitude, std::uint32_t seed) {
    std::vector<double> out(kMaterialFrames);
    Noise noise(seed);
    for (double& x : out)
        x = amplitude * noise.next();
    return out;
}

// Music fading exponentially from full level through the subnormal range of
// the sample type into long zeros at the end.
std::vector<double> decaying(double rate, double fundamental, std::uint32_t seed,
                             bool doublePrecision) {
    std::vector<double> out = music(rate, fundamental, seed);
    // For float the floor lies below the smallest subnormal, about 1.4e-45, so converted samples
    // reach zero; for double it lies just above the smallest subnormal.
    const double floor = doublePrecision ? 1e-323 : 1e-50;
    // The gain reaches the floor at three quarters of the length, frame 49152, and goes on falling
    // after that.
    const double step = std::log(floor) / static_cast<double>(out.size() * 3 / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] *= std::exp(step * static_cast<double>(i));
    return out;
}

// +1e30, -1e30, +1e30, ... (the other channel starts at -1e30): finite in
// both sample types, and each sample a full-scale jump of 2e30.
std::vector<double> alternating(double amplitude, bool startNegative) {
    std::vector<double> out(kMaterialFrames);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = ((i % 2 == 0) != startNegative) ? amplitude : -amplitude;
    return out;
}

} // namespace

const char* materialName(Material material) {
    switch (material) {
    case Material::Music:
        return "music";
    case Material::Silence:
        return "silence";
    case Material::Tiny:
        return "tiny";
    case Material::Decaying:
        return "decaying";
    case Material::Subnormal:
        return "subnormal";
    case Material::Extreme:
        return "extreme";
    case Material::HugeNoise:
        return "huge-noise";
    }
    return "?";
}

test::Stereo<double> makeMaterial(Material material, double rate, bool doublePrecision) {
    const double smallestNormal =
        doublePrecision ? std::numeric_limits<double>::min() : std::numeric_limits<float>::min();
    switch (material) {
    case Material::Music:
        return {music(rate, 110.0, 1), music(rate, 164.81, 2)};
    case Material::Silence:
        return {std::vector<double>(kMaterialFrames, 0.0),
                std::vector<double>(kMaterialFrames, 0.0)};
    case Material::Tiny:
        return {scaledNoise(1e-20, 3), scaledNoise(1e-20, 4)};
    case Material::Decaying:
        return {decaying(rate, 110.0, 5, doublePrecision),
                decaying(rate, 164.81, 6, doublePrecision)};
    case Material::Subnormal:
        return {scaledNoise(smallestNormal * 0.5, 7), scaledNoise(smallestNormal * 0.5, 8)};
    case Material::Extreme:
        return {alternating(1e30, false), alternating(1e30, true)};
    case Material::HugeNoise:
        return {scaledNoise(1e30, 9), scaledNoise(1e30, 10)};
    }
    return {};
}

} // namespace mellix::bench
