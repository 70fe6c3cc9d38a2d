// A plain, unoptimised implementation of the per-frame arithmetic, written
// straight from the algorithm, step by step, with frexp and pow and the
// stage sine's scalar form (proven equal to musl's sin on its own): the oracle that the optimised
// dsp::processBlock must match bit for bit. It includes the hardening rules of the real path: a
// sample rate that is not positive and finite runs as 44.1 kHz, a NaN gain update is dropped, and a
// non-finite sample is never remembered as a stage's last sample.
#pragma once

#include "dsp/musl_sine.h"

#include <cmath>
#include <cstdint>

namespace mellix::test {

struct ReferenceStage {
    double lastSample = 0.0;
    double gain = 1.0;
};

// One processing path's pair of guard noise counters.
struct ReferenceCounters {
    std::int32_t left = 0;
    std::int32_t right = 850010;
};

// One instance's state, with the counters of both paths as a process that
// holds only this instance sees them.
struct ReferenceState {
    std::uint32_t ditherState = 17;
    ReferenceStage left[5];
    ReferenceStage right[5];
    ReferenceCounters floatPath;
    ReferenceCounters doublePath;
};

struct ReferenceBlockValues {
    double overallScale, intensity, outputGain, wet, slewScale, followRate, followKeep;
};

inline ReferenceBlockValues referenceBlockValues(float sampleRate, float strength, float output,
                                                 float dryWet) {
    double rate = sampleRate;
    if (!(rate > 0.0) || !std::isfinite(rate))
        rate = 44100.0;
    ReferenceBlockValues v;
    v.overallScale = rate * 2.2675736961451248e-05;
    const float square = strength * strength;
    v.intensity = square;
    v.outputGain = output * (v.intensity * 1.6 + 1.0);
    v.wet = dryWet;
    v.slewScale = v.intensity * 24.0;
    v.followRate = (v.intensity / v.overallScale) * 0.083;
    v.followKeep = 1.0 - v.followRate;
    return v;
}

// Two's-complement signed 32-bit product: the low 32 bits, read as signed.
inline std::int32_t referenceWrappingProduct(std::int32_t a, std::int32_t b) {
    const std::int64_t wide = static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b);
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide) & 0xffffffffu);
    return low >= 0x80000000u
               ? static_cast<std::int32_t>(static_cast<std::int64_t>(low) - 0x100000000)
               : static_cast<std::int32_t>(low);
}

inline double referenceStepGuardNoise(std::int32_t& counter) {
    counter = (counter % 1700021) + 1;
    std::int32_t r = referenceWrappingProduct(counter, counter);
    r = r % 170003;
    r = referenceWrappingProduct(r, r);
    r = r % 17011;
    r = referenceWrappingProduct(r, r) % 1709;
    r = referenceWrappingProduct(r, r) % 173;
    r = referenceWrappingProduct(r, r) % 17;
    return (static_cast<double>(r) * 1e-8) * 1e-8;
}

inline double referenceGuardInput(double x, std::int32_t& counter) {
    const double noise = referenceStepGuardNoise(counter);
    x = x + noise;
    if (x < 1.2e-38 && -x < 1.2e-38)
        x = x - noise;
    return x;
}

inline double referenceDither(double y, std::uint32_t& state, bool floatPath) {
    int e = 0;
    if (floatPath)
        std::frexp(static_cast<double>(static_cast<float>(y)), &e);
    else
        std::frexp(y, &e);
    std::uint32_t s = state;
    s = s ^ (s << 13);
    s = s ^ (s >> 17);
    s = s ^ (s << 5);
    state = s;
    const int power = e + 62;
    const double scale = std::pow(2.0, static_cast<double>(power));
    const double k = floatPath ? 5.5e-36 : 1.1e-44;
    const double offset = scale * ((static_cast<double>(s) - 2147483647.0) * k);
    return offset + y;
}

inline double referenceStage(ReferenceStage& st, double x, const ReferenceBlockValues& v) {
    const double d = std::fabs(x - st.lastSample);
    if (std::isfinite(x))
        st.lastSample = x;
    const double update =
        ((1.0 - dsp::musl::sin(d * v.slewScale)) * v.followRate) + (v.followKeep * st.gain);
    if (std::isnan(update)) {
        // Dropped: the gain already held applies.
        if (st.gain == 1.0)
            return x;
        return x * st.gain;
    }
    st.gain = update;
    if (st.gain > 1.0) {
        st.gain = 1.0;
        return x;
    }
    if (st.gain < 0.0) {
        st.gain = 0.0;
        return x * 0.0;
    }
    if (st.gain == 1.0)
        return x;
    return x * st.gain;
}

template <typename Sample>
void referenceProcess(ReferenceState& state, const Sample* inLeft, const Sample* inRight,
                      Sample* outLeft, Sample* outRight, std::int32_t frames, float sampleRate,
                      float strength, float output, float dryWet) {
    const ReferenceBlockValues v = referenceBlockValues(sampleRate, strength, output, dryWet);
    const bool floatPath = sizeof(Sample) == sizeof(float);
    ReferenceCounters& counters = floatPath ? state.floatPath : state.doublePath;
    for (std::int32_t i = 0; i < frames; ++i) {
        double l = static_cast<double>(inLeft[i]);
        double r = static_cast<double>(inRight[i]);
        l = referenceGuardInput(l, counters.left);
        r = referenceGuardInput(r, counters.right);
        const double dryL = l;
        const double dryR = r;
        for (ReferenceStage& st : state.left)
            l = referenceStage(st, l, v);
        for (ReferenceStage& st : state.right)
            r = referenceStage(st, r, v);
        if (v.outputGain != 1.0) {
            l = l * v.outputGain;
            r = r * v.outputGain;
        }
        if (v.wet != 1.0) {
            l = (l * v.wet) + ((1.0 - v.wet) * dryL);
            r = (r * v.wet) + ((1.0 - v.wet) * dryR);
        }
        l = referenceDither(l, state.ditherState, floatPath);
        r = referenceDither(r, state.ditherState, floatPath);
        outLeft[i] = static_cast<Sample>(l);
        outRight[i] = static_cast<Sample>(r);
    }
}

} // namespace mellix::test
