#include "presets/material.h"

#include "tools/common/xorshift_noise.h"

#include <cmath>
#include <cstddef>
#include <ebur128.h>
#include <memory>
#include <stdexcept>

namespace mellix::presets {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRate = kMaterialSampleRate;
constexpr auto kFrames = static_cast<std::size_t>(kMaterialSampleRate * kClipSeconds);

struct Stereo {
    std::vector<double> left = std::vector<double>(kFrames, 0.0);
    std::vector<double> right = std::vector<double>(kFrames, 0.0);
};

// A two-pole resonator (a formant, a drum's body), gain-normalised at its peak.
class Resonator {
  public:
    void tune(double frequency, double bandwidth) {
        const double r = std::exp(-M_PI * bandwidth / kRate);
        a1 = 2.0 * r * std::cos(kTwoPi * frequency / kRate);
        a2 = -r * r;
        gain = 1.0 - r;
    }
    double next(double x) {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

  private:
    double a1 = 0.0, a2 = 0.0, gain = 0.0, y1 = 0.0, y2 = 0.0;
};

// 120 bpm: kick on 1 and 3, snare on 2 and 4, closed hats on every eighth.
Stereo drums(std::uint32_t seed) {
    Stereo s;
    XorshiftNoise noise(seed);
    const auto beat = static_cast<std::size_t>(kRate / 2.0);
    double hatLeft = 0.0, hatRight = 0.0, snare = 0.0, hatLow = 0.0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const std::size_t inBar = i % (4 * beat);
        const double sinceBeat = static_cast<double>(i % beat) / kRate;
        const bool kickBeat = inBar < beat || (inBar >= 2 * beat && inBar < 3 * beat);
        double mid = 0.0;
        if (kickBeat && sinceBeat < 0.4) {
            const double phase =
                kTwoPi * (45.0 * sinceBeat + 120.0 * (1.0 - std::exp(-sinceBeat * 35.0)) / 35.0);
            mid += 0.8 * std::sin(phase) * std::exp(-sinceBeat * 8.0);
        }
        if (!kickBeat && i % beat == 0)
            snare = 1.0;
        if (!kickBeat && sinceBeat < 0.3)
            mid += 0.25 * snare * std::sin(kTwoPi * 185.0 * sinceBeat);
        mid += 0.4 * snare * noise.next();
        snare *= 0.9996;
        if (i % (beat / 2) == 0) {
            hatLeft = 0.22;
            hatRight = 0.18;
        }
        // The hats: noise less its low part (a one-pole high-pass).
        const double white = noise.next();
        hatLow += 0.3 * (white - hatLow);
        const double hat = white - hatLow;
        s.left[i] = mid + hatLeft * hat;
        s.right[i] = mid + hatRight * hat;
        hatLeft *= 0.9992;
        hatRight *= 0.9992;
    }
    return s;
}

// A plucked string (Karplus-Strong): an arpeggio, one note every half second,
// each left to ring; the two channels pluck a little apart.
Stereo pluckedString(std::uint32_t seed) {
    Stereo s;
    constexpr double notes[] = {82.41,  110.0, 146.83, 196.0, 246.94, 329.63,
                                246.94, 196.0, 146.83, 110.0, 98.0,   130.81};
    XorshiftNoise noise(seed);
    const auto every = static_cast<std::size_t>(kRate / 2.0);
    for (std::size_t n = 0; n * every < kFrames; ++n) {
        const double f = notes[n % std::size(notes)];
        const auto period = static_cast<std::size_t>(std::lround(kRate / f));
        std::vector<double> line(period);
        // The pluck: noise, a little smoothed, as a pick leaves it.
        double smooth = 0.0;
        for (double& x : line) {
            smooth += 0.5 * (noise.next() - smooth);
            x = 0.5 * smooth;
        }
        std::size_t at = 0;
        for (std::size_t i = n * every; i < kFrames; ++i) {
            const double x = line[at];
            const std::size_t after = (at + 1) % period;
            line[at] = 0.996 * 0.5 * (x + line[after]);
            at = after;
            s.left[i] += x;
            if (i + 96 < kFrames)
                s.right[i + 96] += 0.9 * x;
        }
    }
    return s;
}

// A voice-like signal: a glottal pulse train (falling harmonics) with vibrato
// and a pitch contour, through three formants that move between vowels, in
// syllables four a second, with a sibilant (bright noise) now and then.
Stereo voice(std::uint32_t seed) {
    Stereo s;
    XorshiftNoise noise(seed);
    constexpr double vowels[][3] = {{730, 1090, 2440},
                                    {270, 2290, 3010},
                                    {300, 870, 2240},
                                    {530, 1840, 2480},
                                    {570, 840, 2410}};
    Resonator formant[3];
    double phase = 0.0, hiss = 0.0, previous = 0.0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double syllable = t * 4.0;
        const auto which = static_cast<std::size_t>(syllable);
        const double within = syllable - static_cast<double>(which);
        if (i % 256 == 0) {
            const double* a = vowels[which % 5];
            const double* b = vowels[(which + 1) % 5];
            const double mix = within * within;
            for (int k = 0; k < 3; ++k)
                formant[k].tune(a[k] + mix * (b[k] - a[k]), 60.0 + 40.0 * k);
        }
        const double f0 = 140.0 * (1.0 + 0.12 * std::sin(kTwoPi * 0.3 * t)) *
                          (1.0 + 0.01 * std::sin(kTwoPi * 5.5 * t));
        phase += f0 / kRate;
        phase -= std::floor(phase);
        // A pulse per period: a quick rise, a quicker fall (its harmonics fall
        // off about as a voice's do).
        const double pulse = phase < 0.4    ? 0.5 * (1.0 - std::cos(M_PI * phase / 0.4))
                             : phase < 0.55 ? std::cos(M_PI * (phase - 0.4) / 0.3)
                                            : 0.0;
        const double source = pulse - previous; // the flow's derivative
        previous = pulse;
        const double envelope = std::sin(M_PI * within) * (which % 6 == 5 ? 0.0 : 1.0);
        double v = 0.0;
        for (int k = 0; k < 3; ++k)
            v += formant[k].next(source) * (k == 0 ? 1.0 : 0.5 / k);
        // The sibilant: in the silent syllable, bright noise swelling.
        const double white = noise.next();
        hiss += 0.2 * (white - hiss);
        const double sibilant =
            which % 6 == 5 ? 0.08 * std::sin(M_PI * within) * (white - hiss) : 0.0;
        const double out = 4.0 * envelope * v + sibilant;
        s.left[i] = out;
        s.right[i] = out;
    }
    return s;
}

// Pink noise, independent in the two channels (Paul Kellet's filter, the
// economical form), about -20 dBFS RMS.
Stereo pinkNoise(std::uint32_t seed) {
    Stereo s;
    XorshiftNoise noise(seed);
    for (std::vector<double>* channel : {&s.left, &s.right}) {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        for (double& x : *channel) {
            const double white = noise.next();
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            x = 0.05 * (b0 + b1 + b2 + white * 0.1848);
        }
    }
    return s;
}

// A dense mix: drums, a bass line, the string, the voice and a chord pad.
Stereo denseMix() {
    Stereo s;
    const Stereo d = drums(0x1234567u), p = pluckedString(0x89ABCDEu), v = voice(0x13579BDu);
    constexpr double bass[] = {55.0, 55.0, 73.42, 65.41};
    constexpr double chord[] = {220.0, 261.63, 329.63, 392.0};
    double bassPhase = 0.0, bassLow = 0.0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        bassPhase += bass[static_cast<std::size_t>(t) % 4] / kRate;
        bassPhase -= std::floor(bassPhase);
        bassLow += 0.05 * ((2.0 * bassPhase - 1.0) - bassLow); // a saw, low-passed
        double padLeft = 0.0, padRight = 0.0;
        for (double f : chord) {
            padLeft += std::sin(kTwoPi * f * t);
            padRight += std::sin(kTwoPi * f * 1.003 * t);
        }
        const double common = 0.6 * bassLow;
        s.left[i] = 0.55 * d.left[i] + common + 0.5 * p.left[i] + 0.5 * v.left[i] + 0.03 * padLeft;
        s.right[i] =
            0.55 * d.right[i] + common + 0.5 * p.right[i] + 0.4 * v.right[i] + 0.03 * padRight;
    }
    return s;
}

// The clip as float samples, brought to kClipLoudness: measured once as
// synthesised, then scaled by what that misses.
Clip toClip(std::string name, const Stereo& s) {
    Clip c{std::move(name), std::vector<float>(kFrames), std::vector<float>(kFrames)};
    auto fill = [&](double gain) {
        for (std::size_t i = 0; i < kFrames; ++i) {
            c.left[i] = static_cast<float>(gain * s.left[i]);
            c.right[i] = static_cast<float>(gain * s.right[i]);
        }
    };
    fill(1.0);
    fill(std::pow(10.0, (kClipLoudness - integratedLoudness(c.left, c.right)) / 20.0));
    return c;
}

} // namespace

const std::vector<Clip>& matchingMaterial() {
    static const std::vector<Clip> clips{
        toClip("drums", drums(0x2545F491u)),
        toClip("plucked string", pluckedString(0x9E3779B9u)),
        toClip("voice-like", voice(0x7F4A7C15u)),
        toClip("pink noise", pinkNoise(0x6C078965u)),
        toClip("dense mix", denseMix()),
    };
    return clips;
}

double integratedLoudness(const std::vector<float>& left, const std::vector<float>& right) {
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(2, static_cast<unsigned long>(kMaterialSampleRate), EBUR128_MODE_I),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!state)
        throw std::runtime_error("libebur128 could not start");
    std::vector<float> interleaved(2 * left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    double loudness = 0.0;
    if (ebur128_add_frames_float(state.get(), interleaved.data(), left.size()) != EBUR128_SUCCESS ||
        ebur128_loudness_global(state.get(), &loudness) != EBUR128_SUCCESS)
        throw std::runtime_error("libebur128 could not measure");
    return loudness;
}

} // namespace mellix::presets
