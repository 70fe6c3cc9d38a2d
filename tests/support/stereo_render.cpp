/*
 * Plays the same stereo signal through a VST 2.4 instance or an LV2 instance and finds where two
 * results part. A test builds its input with testSignal and its block list with evenBlocks, hands
 * both to renderVst and renderLv2, then passes the outputs to bitDifference. Both renders walk the
 * list with a running offset into the input and output, so the block lengths together must not
 * exceed the input's length. Samples are compared by bit pattern, with no tolerance.
 */
#include "stereo_render.h"

#include "formats/lv2/ports.h"
#include "support/hosts.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace mellix::test {

// The length of `frames` must be above zero, since it is the loop's step. A total of 1000 in
// blocks of 300 gives 300, 300, 300 and 100; a total of zero gives an empty list.
std::vector<Block> evenBlocks(std::size_t total, std::uint32_t frames, float strength, float output,
                              float dryWet) {
    std::vector<Block> blocks;
    for (std::size_t done = 0; done < total; done += frames) {
        const auto left = static_cast<std::uint32_t>(total - done < frames ? total - done : frames);
        blocks.push_back({left, strength, output, dryWet});
    }
    return blocks;
}

Stereo<float> testSignal(std::size_t frames, std::uint32_t seed) {
    Stereo<float> s{std::vector<float>(frames), std::vector<float>(frames)};
    // A xorshift state of zero stays zero for good, so seed 0 runs as seed 1.
    std::uint32_t x = seed != 0 ? seed : 1;
    auto noise = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<double>(x) / 4294967296.0 * 2.0 - 1.0;
    };
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        double l = 0.5 * std::sin(t * 0.031) + 0.2 * std::sin(t * 0.77);
        double r = 0.6 * std::sin(t * 0.047 + 1.0);
        // The pattern repeats every 4096 frames; phases 1200 to 4095 keep the plain sines. Noise
        // is drawn left before right and only in two of the stretches, so moving a draw changes
        // every later noise value.
        const std::size_t phase = i % 4096;
        if (phase < 600) { // noise burst: fast movement
            l += 0.4 * noise();
            r += 0.4 * noise();
        } else if (phase < 900) { // beyond full scale
            l *= 3.0;
            r *= 2.5;
        } else if (phase < 1200) { // subnormal floats
            // Both scales lie below the smallest normal float, about 1.18e-38, so the doubles turn
            // subnormal when narrowed to float below.
            l = noise() * 1e-39;
            r = noise() * 1e-41;
        }
        s.left[i] = static_cast<float>(l);
        s.right[i] = static_cast<float>(r);
    }
    return s;
}

Stereo<float> renderVst(const Vst2Module& vst, float sampleRate, const Stereo<float>& input,
                        const std::vector<Block>& blocks) {
    Instance fx(vst.entry());
    Stereo<float> out{std::vector<float>(input.left.size()),
                      std::vector<float>(input.right.size())};
    // An instance that could not be made yields zero frames, which bitDifference reports as a
    // length mismatch against a full render.
    if (!fx)
        return {};
    fx.dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    fx.dispatch(effMainsChanged, 0, 1);
    std::size_t at = 0;
    for (const Block& b : blocks) {
        fx.setParameter(kParamStrength, b.strength);
        fx.setParameter(kParamOutput, b.output);
        fx.setParameter(kParamDryWet, b.dryWet);
        // The cast only fits the non-const pointer type of processReplacing; the input is meant to
        // be read, not written.
        float* inputs[2] = {const_cast<float*>(input.left.data() + at),
                            const_cast<float*>(input.right.data() + at)};
        float* outputs[2] = {out.left.data() + at, out.right.data() + at};
        fx.effect()->processReplacing(fx.effect(), inputs, outputs,
                                      static_cast<VstInt32>(b.frames));
        at += b.frames;
    }
    return out;
}

Stereo<float> renderLv2(const Lv2Module& lv2, double sampleRate, const Stereo<float>& input,
                        const std::vector<Block>& blocks) {
    Lv2Instance fx(lv2.descriptor(), sampleRate, lv2BundlePath());
    Stereo<float> out{std::vector<float>(input.left.size()),
                      std::vector<float>(input.right.size())};
    if (!fx)
        return {};
    // The control ports are connected once and stay bound to this array, so writing new values
    // into it before each run is enough. The audio ports are connected again for each block
    // because their addresses move.
    float controls[3] = {};
    fx.connect(lv2::kPortStrength, &controls[0]);
    fx.connect(lv2::kPortOutput, &controls[1]);
    fx.connect(lv2::kPortDryWet, &controls[2]);
    std::size_t at = 0;
    for (const Block& b : blocks) {
        controls[0] = b.strength;
        controls[1] = b.output;
        controls[2] = b.dryWet;
        fx.connect(lv2::kPortInLeft, input.left.data() + at);
        fx.connect(lv2::kPortInRight, input.right.data() + at);
        fx.connect(lv2::kPortOutLeft, out.left.data() + at);
        fx.connect(lv2::kPortOutRight, out.right.data() + at);
        fx.run(b.frames);
        at += b.frames;
    }
    return out;
}

namespace {
std::uint32_t bits(float v) {
    // Copying the bits makes 0.0 and -0.0 differ and lets a NaN match an identical NaN, unlike a
    // float comparison.
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void firstDifference(const char* channel, const std::vector<float>& e, const std::vector<float>& a,
                     std::ostringstream& report) {
    if (e.size() != a.size()) {
        report << channel << ": " << e.size() << " frames expected, " << a.size() << " got. ";
        return;
    }
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (bits(e[i]) != bits(a[i])) {
            // Nine significant digits are enough to tell any two floats apart.
            report.precision(9);
            // The stream is shared by both channels, so the last std::dec keeps the right
            // channel's frame number from printing in hex.
            report << channel << " frame " << i << ": expected " << e[i] << " (0x" << std::hex
                   << bits(e[i]) << "), got " << std::dec << a[i] << " (0x" << std::hex
                   << bits(a[i]) << std::dec << "). ";
            return;
        }
    }
}
} // namespace

std::string bitDifference(const Stereo<float>& expected, const Stereo<float>& actual) {
    std::ostringstream report;
    firstDifference("left", expected.left, actual.left, report);
    firstDifference("right", expected.right, actual.right, report);
    return report.str();
}

} // namespace mellix::test
