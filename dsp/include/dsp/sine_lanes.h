// The stage sine of several arguments at once, in vector lanes. Every lane
// computes exactly the scalar replica's operations (musl_sine.h's kernels and
// reductions are written once for both), so every width and instruction set
// gives the same bits; where the scalar code branches, the lanes compute
// each branch's values and select per lane. Arguments on the slow paths (the
// large-argument reduction, infinities, NaN, and the medium reduction's
// correction that only directed rounding reaches) go to the scalar replica
// lane by lane.
//
// Classes, by the high word of |x| as the scalar code tests it, here as
// exact comparisons of |x| with the doubles at those words:
//   tiny      below 2^-26                 x itself
//   small     up to pi/4                  the kernel with no tail
//   multiple  up to 9pi/4, but not next to pi/2, pi, 3pi/2, 2pi
//                                         x less k * pi/2, k = 1..4
//   medium    up to 2^20 * pi/2           the rounds of the medium reduction
//   large     beyond, finite              the large reduction (large_sine_lanes.h)
//   slow      infinite or NaN             the scalar replica
#pragma once

#include "lanes.h"
#include "large_sine_lanes.h"
#include "musl_sine.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace mellix::dsp::lanes {

// Whether |x| has the high word w exactly.
template <typename D> [[gnu::always_inline]] inline auto hasWord(D a, std::uint32_t w) {
    return (a >= atWord(w)) & (a < pastWord(w));
}

// The medium reduction of positive lanes a (ex their biased exponents):
// every lane takes the rounds its scalar call would.
template <typename K, typename D, typename I> struct MediumLanes {
    musl::Remainder<D> y;
    I quadrant;  // the multiple's low bits
    I corrected; // lanes the scalar code would correct (directed rounding only)
};
template <typename K, typename D, typename I>
[[gnu::always_inline]] inline MediumLanes<K, D, I> reduceMediumLanes(D a) {
    const D biased = musl::nearestMultipleBiased<K>(a);
    const D fn = biased - K::toint;
    musl::MediumRound<D> round = musl::firstRound<K>(a, fn);
    D y0 = round.r - round.w;
    const I corrected = (y0 < -K::pio4) | (y0 > K::pio4);
    const I ex = std::bit_cast<I>(a) >> 52;
    const auto exponent = [](D v) { return (std::bit_cast<I>(v) >> 52) & 0x7ff; };
    const I second = (ex - exponent(y0)) > 16;
    if (anyLane<sizeof(D) / sizeof(double)>(second)) {
        const musl::MediumRound<D> round2 = musl::nextRound(fn, round.r, K::pio2_2, K::pio2_2t);
        const D y02 = round2.r - round2.w;
        const I third = second & ((ex - exponent(y02)) > 49);
        round = {select(second, round2.r, round.r), select(second, round2.w, round.w)};
        y0 = select(second, y02, y0);
        if (anyLane<sizeof(D) / sizeof(double)>(third)) {
            const musl::MediumRound<D> round3 =
                musl::nextRound(fn, round2.r, K::pio2_3, K::pio2_3t);
            const D y03 = round3.r - round3.w;
            round = {select(third, round3.r, round.r), select(third, round3.w, round.w)};
            y0 = select(third, y03, y0);
        }
    }
    return {{y0, (round.r - y0) - round.w}, std::bit_cast<I>(biased) & 3, corrected};
}

// The last group of arguments and its sines. A group that repeats it bit
// for bit takes its sines unchanged: a run of hostile samples of one
// magnitude gives every frame the same slews, each of which would take the
// large reduction (sin 0 is 0, so the zero group starts it).
template <int N> struct LastGroup {
    typename Vectors<N>::D x{};
    typename Vectors<N>::D y{};
};

// The sine of N arguments; `patch` has a lane set where the scalar replica
// must be called instead. `fresh` is cleared where the group repeats the
// last one (and the last one's sines are returned).
template <typename K, int N>
[[gnu::always_inline]] inline typename Vectors<N>::D
sineLanes(typename Vectors<N>::D x, typename Vectors<N>::I& patch, const LastGroup<N>& last,
          bool& fresh) {
    using D = typename Vectors<N>::D;
    using I = typename Vectors<N>::I;
    const I sign = std::bit_cast<I>(x) & static_cast<std::int64_t>(std::uint64_t{1} << 63);
    const D a = std::bit_cast<D>(std::bit_cast<I>(x) ^ sign);
    const I tiny = a < atWord(0x3e500000);
    patch = I{};
    if (allLanes<N>(tiny)) // near-silent input: sin x is x
        return x;
    const I small = a < pastWord(0x3fe921fb);
    if (allLanes<N>(small)) [[likely]]
        return std::bit_cast<D>(std::bit_cast<I>(select(tiny, a, musl::kernelSinExact<K>(a))) ^
                                sign);
    if (allLanes<N>(std::bit_cast<I>(x) == std::bit_cast<I>(last.x))) {
        fresh = false;
        return last.y;
    }
    const I slow = ~(a < atWord(0x413921fb)); // NaN compares false: slow
    const I cancelling = hasWord(a, 0x3ff921fb) | hasWord(a, 0x400921fb) | hasWord(a, 0x4012d97c) |
                         hasWord(a, 0x401921fb);
    const I multiple = ~small & (a < pastWord(0x401c463b)) & ~cancelling;
    const I medium = ~small & ~slow & ~multiple;
    musl::Remainder<D> y{};
    I quadrant{};
    I corrected{};
    if (anyLane<N>(multiple)) {
        const D one = D{} + 1.0;
        const D zero = D{};
        const D k = 1.0 + select(a >= pastWord(0x4002d97c), one, zero) +
                    select(a >= pastWord(0x400f6a7a), one, zero) +
                    select(a >= pastWord(0x4015fdbc), one, zero);
        y = musl::reduceByMultiple<K>(a, k);
        quadrant = std::bit_cast<I>(k + K::toint) & 3;
    }
    if (anyLane<N>(medium)) {
        const MediumLanes<K, D, I> m = reduceMediumLanes<K, D, I>(a);
        y = {select(medium, m.y.y0, y.y0), select(medium, m.y.y1, y.y1)};
        quadrant = choose(medium, m.quadrant, quadrant);
        corrected = medium & m.corrected;
    }
    // Beyond: the large reduction in lanes where it is finite; infinities,
    // NaN and what the lanes' large reduction leaves go to the scalar code.
    const I large = slow & (a < std::numeric_limits<double>::infinity());
    I scalar = slow & ~large;
    if (anyLane<N>(large)) [[unlikely]] {
        const LargeLanes<D, I> l = reduceLargeLanes<N, D, I>(a);
        y = {select(large, l.y.y0, y.y0), select(large, l.y.y1, y.y1)};
        quadrant = choose(large, l.quadrant, quadrant);
        scalar = scalar | (large & l.scalar);
    }
    patch = scalar | corrected;
    const D s = musl::kernelSin<K>(y.y0, y.y1);
    const D c = musl::kernelCos<K>(y.y0, y.y1);
    const I odd = -(quadrant & 1);
    const I negated = (quadrant & 2) << 62;
    D reduced = std::bit_cast<D>(std::bit_cast<I>(select(odd, c, s)) ^ negated);
    if (anyLane<N>(small))
        reduced = select(small, select(tiny, a, musl::kernelSinExact<K>(a)), reduced);
    return std::bit_cast<D>(std::bit_cast<I>(reduced) ^ sign);
}

// N sines from in[0..N) into out[0..N); out may be in.
template <typename K, int N>
[[gnu::always_inline]] inline void sineGroup(const double* in, double* out, LastGroup<N>& last) {
    using D = typename Vectors<N>::D;
    using I = typename Vectors<N>::I;
    D x;
    std::memcpy(&x, in, sizeof x);
    I patch;
    bool fresh = true;
    D y = sineLanes<K, N>(x, patch, last, fresh);
    if (anyLane<N>(patch)) [[unlikely]] {
        double lanes[N];
        std::memcpy(lanes, &y, sizeof y);
        for (int i = 0; i < N; ++i)
            if (patch[i])
                lanes[i] = musl::sin<K>(x[i]);
        std::memcpy(&y, lanes, sizeof y);
    }
    std::memcpy(out, &y, sizeof y);
    if (fresh)
        last = {x, y};
}

// out[j] = sin(in[j]) for j < n, N at a time; the last partial group padded.
template <typename K, int N>
[[gnu::always_inline]] inline void sines(const double* in, double* out, std::int32_t n) {
    LastGroup<N> last;
    std::int32_t j = 0;
    for (; j + N <= n; j += N)
        sineGroup<K, N>(in + j, out + j, last);
    if (j < n) {
        double group[N] = {};
        for (std::int32_t i = j; i < n; ++i)
            group[i - j] = in[i];
        sineGroup<K, N>(group, group, last);
        for (std::int32_t i = j; i < n; ++i)
            out[i] = group[i - j];
    }
}

} // namespace mellix::dsp::lanes
