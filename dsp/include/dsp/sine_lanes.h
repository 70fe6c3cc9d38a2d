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
//   slow      beyond, infinite or NaN     the scalar replica
#pragma once

#include "musl_sine.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mellix::dsp::lanes {

template <int N> struct Vectors;
template <> struct Vectors<2> {
    using D = double __attribute__((vector_size(16)));
    using I = std::int64_t __attribute__((vector_size(16)));
};
template <> struct Vectors<4> {
    using D = double __attribute__((vector_size(32)));
    using I = std::int64_t __attribute__((vector_size(32)));
};

// |x| at or above this is past the high word w: the double whose high word
// is w + 1 and whose low word is 0.
constexpr double pastWord(std::uint32_t w) {
    return std::bit_cast<double>(std::uint64_t{w + 1} << 32);
}
constexpr double atWord(std::uint32_t w) {
    return std::bit_cast<double>(std::uint64_t{w} << 32);
}

template <typename D, typename I> [[gnu::always_inline]] inline D select(I mask, D a, D b) {
    return std::bit_cast<D>((mask & std::bit_cast<I>(a)) | (~mask & std::bit_cast<I>(b)));
}

template <int N, typename I> [[gnu::always_inline]] inline bool anyLane(I mask) {
    std::int64_t any = 0;
    for (int i = 0; i < N; ++i)
        any |= mask[i];
    return any != 0;
}

template <int N, typename I> [[gnu::always_inline]] inline bool allLanes(I mask) {
    std::int64_t all = -1;
    for (int i = 0; i < N; ++i)
        all &= mask[i];
    return all != 0;
}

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

// The sine of N arguments; `patch` has a lane set where the scalar replica
// must be called instead.
template <typename K, int N>
[[gnu::always_inline]] inline typename Vectors<N>::D sineLanes(typename Vectors<N>::D x,
                                                               typename Vectors<N>::I& patch) {
    using D = typename Vectors<N>::D;
    using I = typename Vectors<N>::I;
    const I sign = std::bit_cast<I>(x) & static_cast<std::int64_t>(std::uint64_t{1} << 63);
    const D a = std::bit_cast<D>(std::bit_cast<I>(x) ^ sign);
    const I small = a < pastWord(0x3fe921fb);
    const D shortSine = select(a < atWord(0x3e500000), a, musl::kernelSinExact<K>(a));
    if (allLanes<N>(small)) [[likely]] {
        patch = I{};
        return std::bit_cast<D>(std::bit_cast<I>(shortSine) ^ sign);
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
        quadrant = std::bit_cast<I>(
            select(medium, std::bit_cast<D>(m.quadrant), std::bit_cast<D>(quadrant)));
        corrected = medium & m.corrected;
    }
    const D s = musl::kernelSin<K>(y.y0, y.y1);
    const D c = musl::kernelCos<K>(y.y0, y.y1);
    const I odd = -(quadrant & 1);
    const I negated = (quadrant & 2) << 62;
    const D reduced = std::bit_cast<D>(std::bit_cast<I>(select(odd, c, s)) ^ negated);
    patch = slow | corrected;
    return std::bit_cast<D>(std::bit_cast<I>(select(small, shortSine, reduced)) ^ sign);
}

// N sines from in[0..N) into out[0..N); out may be in.
template <typename K, int N>
[[gnu::always_inline]] inline void sineGroup(const double* in, double* out) {
    using D = typename Vectors<N>::D;
    using I = typename Vectors<N>::I;
    D x;
    std::memcpy(&x, in, sizeof x);
    I patch;
    const D y = sineLanes<K, N>(x, patch);
    std::memcpy(out, &y, sizeof y);
    if (anyLane<N>(patch)) [[unlikely]]
        for (int i = 0; i < N; ++i)
            if (patch[i])
                out[i] = musl::sin<K>(x[i]);
}

// out[j] = sin(in[j]) for j < n, N at a time; the last partial group padded.
template <typename K, int N>
[[gnu::always_inline]] inline void sines(const double* in, double* out, std::int32_t n) {
    std::int32_t j = 0;
    for (; j + N <= n; j += N)
        sineGroup<K, N>(in + j, out + j);
    if (j < n) {
        double group[N] = {};
        for (std::int32_t i = j; i < n; ++i)
            group[i - j] = in[i];
        sineGroup<K, N>(group, group);
        for (std::int32_t i = j; i < n; ++i)
            out[i] = group[i - j];
    }
}

} // namespace mellix::dsp::lanes
