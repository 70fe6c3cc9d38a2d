// A seeded random sequence of processing calls for oracle comparisons:
// parameters and sample rates of every class (in range, out of range,
// subnormal, NaN, infinite), block sizes around every boundary of the
// optimised loop, both paths, in place or not, and input material from
// music-like through silence and subnormal numbers to NaN and infinities.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace mellix::test {

// Where a call's outputs lie relative to its inputs.
enum class Layout { Separate, InPlace, ShiftedForward, ShiftedBack, Crossed };

struct BlockPlan {
    bool doublePath;
    Layout layout;
    float sampleRate;
    float strength;
    float output;
    float dryWet;
    std::int32_t frames;
};

class RandomSession {
  public:
    explicit RandomSession(std::uint64_t seed) : rng(seed) {}

    // The next call: parameters stay as they were for a few blocks, then
    // jump, so strength changes land between blocks of a running instance.
    BlockPlan next() {
        if (blocksLeft-- <= 0) {
            params[0] = pick(kStrengths);
            params[1] = pick(kOutputs);
            params[2] = pick(kDryWets);
            params[3] = pick(kRates);
            blocksLeft = static_cast<int>(rng() % 6);
        }
        BlockPlan plan{};
        plan.doublePath = rng() % 2 == 0;
        constexpr Layout kLayouts[] = {
            Layout::Separate, Layout::Separate,       Layout::Separate,    Layout::InPlace,
            Layout::InPlace,  Layout::ShiftedForward, Layout::ShiftedBack, Layout::Crossed};
        plan.layout = pick(kLayouts);
        plan.strength = params[0];
        plan.output = params[1];
        plan.dryWet = params[2];
        plan.sampleRate = params[3];
        plan.frames = pick(kFrames);
        return plan;
    }

    // Fills both channels with `frames` samples of one randomly chosen kind.
    template <typename Sample>
    void fill(std::vector<Sample>& left, std::vector<Sample>& right, std::int32_t frames) {
        const auto n = static_cast<std::size_t>(frames > 0 ? frames : 0);
        left.assign(n, Sample{});
        right.assign(n, Sample{});
        const unsigned kind = static_cast<unsigned>(rng() % 8);
        scale = std::pow(10.0, -20.0 * (uniform() + 1.0) / 2.0);
        for (auto* channel : {&left, &right})
            for (Sample& x : *channel)
                x = sample<Sample>(kind);
    }

  private:
    std::mt19937_64 rng;
    float params[4] = {0.0f, 1.0f, 1.0f, 44100.0f};
    int blocksLeft = 0;

    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    static constexpr float kStrengths[] = {0.0f,  0.0f,   0.0f,   0.5f,   1.0f,  1.0f,
                                           0.3f,  0.999f, 1e-23f, 1e-40f, -0.7f, 1.5f,
                                           1e20f, kNaN,   kInf,   -kInf,  -1.0f, 0.05f};
    static constexpr float kOutputs[] = {1.0f, 1.0f,  1.0f, 0.0f, 0.5f,
                                         2.0f, -1.0f, kNaN, kInf, 1e-40f};
    static constexpr float kDryWets[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.5f, -0.5f, 1.5f, kNaN, kInf};
    static constexpr float kRates[] = {
        44100.0f, 44100.0f, 48000.0f, 96000.0f, 88200.0f, 22050.0f,  8000.0f, 3000.0f, 11025.7f,
        7919.0f,  1.0f,     1e-30f,   1e30f,    0.0f,     -44100.0f, kNaN,    kInf,    192000.0f};
    static constexpr std::int32_t kFrames[] = {0,   -3,  1,   2,    3,    63,   64,
                                               65,  127, 128, 129,  255,  256,  257,
                                               511, 512, 513, 1000, 2048, 4096, 4097};

    template <typename T, std::size_t N> T pick(const T (&table)[N]) { return table[rng() % N]; }

    double uniform() { return std::uniform_real_distribution<double>(-1.0, 1.0)(rng); }

    template <typename Sample> Sample sample(unsigned kind) {
        using Limits = std::numeric_limits<Sample>;
        switch (kind) {
        case 0: // music-like: a slow wave with jumps and noise
            phase += 0.03 + 0.02 * uniform();
            return static_cast<Sample>(0.5 * std::sin(phase) +
                                       (rng() % 50 == 0 ? 0.8 : 0.05) * uniform());
        case 1: // digital silence, now and then a negative zero
            return rng() % 8 == 0 ? Sample(-0.0) : Sample(0.0);
        case 2: // tiny
            return static_cast<Sample>(1e-20 * uniform());
        case 3: // subnormal in the sample type
            return static_cast<Sample>(static_cast<double>(Limits::min()) * uniform());
        case 4: // around the guard bound
            return static_cast<Sample>(1.2e-38 * (1.0 + 1e-6 * uniform()) * (rng() % 2 ? 1 : -1));
        case 5: { // music with NaN, infinities and huge values mixed in
            switch (rng() % 12) {
            case 0:
                return Limits::quiet_NaN();
            case 1:
                return Limits::infinity();
            case 2:
                return -Limits::infinity();
            case 3:
                return static_cast<Sample>(Limits::max() * uniform());
            default:
                return static_cast<Sample>(0.7 * uniform());
            }
        }
        case 6: // noise at one of every scale from 1 down to 1e-20
            return static_cast<Sample>(scale * uniform());
        default: // full-scale white noise
            return static_cast<Sample>(uniform());
        }
    }

    double phase = 0.0;
    double scale = 1.0;
};

} // namespace mellix::test
