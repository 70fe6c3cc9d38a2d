// The stage sine: the musl C library's sin, operation for operation, in
// IEEE double arithmetic only (the build contracts nothing and every entry
// runs with round-to-nearest), so every build on every CPU gives the same
// bits. Arguments up to pi/4 are computed inline; larger ones go through the
// reduction to a quadrant and its kernel; arguments past 2^20 * pi/2,
// infinities and NaNs through the large-argument reduction
// (musl_large_sine.cpp). Tests compare it with musl's own sin on every branch
// and both sides of each of its bounds, and the vector lanes (sine_lanes.h)
// with it.
//
// The constants are a template parameter so that a test can plant a wrong
// one and see the comparisons fail.
//
// Derived from musl's sin.c, __sin.c, __cos.c and __rem_pio2.c:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunSoft, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely
//   granted, provided that this notice is preserved.
// and musl (MIT licence), Copyright (c) 2005-2020 Rich Felker, et al.; the
// reduction optimised by Bruce D. Evans.
#pragma once

#include <bit>
#include <cstdint>

namespace mellix::dsp::musl {

// The algorithm's constants: the kernels' polynomials on [-pi/4, pi/4] and
// pi/2 in parts for the reductions.
struct Constants {
    static constexpr double S1 = -1.66666666666666324348e-01;
    static constexpr double S2 = 8.33333333332248946124e-03;
    static constexpr double S3 = -1.98412698298579493134e-04;
    static constexpr double S4 = 2.75573137070700676789e-06;
    static constexpr double S5 = -2.50507602534068634195e-08;
    static constexpr double S6 = 1.58969099521155010221e-10;
    static constexpr double C1 = 4.16666666666666019037e-02;
    static constexpr double C2 = -1.38888888888741095749e-03;
    static constexpr double C3 = 2.48015872894767294178e-05;
    static constexpr double C4 = -2.75573143513906633035e-07;
    static constexpr double C5 = 2.08757232129817482790e-09;
    static constexpr double C6 = -1.13596475577881948265e-11;
    static constexpr double toint = 1.5 / 2.220446049250313080847e-16; // 1.5 / DBL_EPSILON
    static constexpr double pio4 = 0x1.921fb54442d18p-1;
    static constexpr double invpio2 = 6.36619772367581382433e-01;
    static constexpr double pio2_1 = 1.57079632673412561417e+00;
    static constexpr double pio2_1t = 6.07710050650619224932e-11;
    static constexpr double pio2_2 = 6.07710050630396597660e-11;
    static constexpr double pio2_2t = 2.02226624879595063154e-21;
    static constexpr double pio2_3 = 2.02226624871116645580e-21;
    static constexpr double pio2_3t = 8.47842766036889956997e-32;
};

// The arithmetic below is written once for a double and for a vector of
// doubles (sine_lanes.h): T is either, and each lane sees exactly the
// operations a scalar call does.

// The sine kernel's polynomial: x^2, x^3 and the tail.
template <typename T> struct SinTerms {
    T z;
    T v;
    T r;
};
template <typename K, typename T> [[gnu::always_inline]] inline SinTerms<T> sinTerms(T x) {
    const T z = x * x;
    const T w = z * z;
    const T r = K::S2 + z * (K::S3 + z * K::S4) + z * w * (K::S5 + z * K::S6);
    return {z, z * x, r};
}

// The kernels on [-pi/4, pi/4]; y is the tail of the reduced argument.
template <typename K, typename T> [[gnu::always_inline]] inline T kernelSin(T x, T y) {
    const SinTerms<T> t = sinTerms<K>(x);
    return x - ((t.z * (0.5 * y - t.v * t.r) - y) - t.v * K::S1);
}

// The same kernel for an argument with no tail (|x| below pi/4).
template <typename K, typename T> [[gnu::always_inline]] inline T kernelSinExact(T x) {
    const SinTerms<T> t = sinTerms<K>(x);
    return x + t.v * (K::S1 + t.z * t.r);
}

template <typename K, typename T> [[gnu::always_inline]] inline T kernelCos(T x, T y) {
    const T z = x * x;
    T w = z * z;
    const T r = z * (K::C1 + z * (K::C2 + z * K::C3)) + w * w * (K::C4 + z * (K::C5 + z * K::C6));
    const T hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// A reduced argument: its head and tail (the multiple of pi/2 is kept apart).
template <typename T> struct Remainder {
    T y0;
    T y1;
};

// x less k * pi/2 for a positive x and a small k (1 to 4), where one round
// of the two-part pi/2 is exact enough; the caller has excluded the
// multiples where it cancels.
template <typename K, typename T>
[[gnu::always_inline]] inline Remainder<T> reduceByMultiple(T x, T k) {
    const T m = k * K::pio2_1;
    const T mt = k * K::pio2_1t;
    const T z = x - m;
    const T y0 = z - mt;
    return {y0, (z - y0) - mt};
}

// The medium reduction's first step: the nearest multiple of pi/2 as
// toint + fn (its low bits hold fn's), fn itself, and the first round.
template <typename T> struct MediumRound {
    T r;
    T w;
};
template <typename K, typename T> [[gnu::always_inline]] inline T nearestMultipleBiased(T x) {
    return x * K::invpio2 + K::toint;
}
template <typename K, typename T>
[[gnu::always_inline]] inline MediumRound<T> firstRound(T x, T fn) {
    return {x - fn * K::pio2_1, fn * K::pio2_1t};
}
// A further round with the next parts of pi/2, from the previous round's r.
template <typename T>
[[gnu::always_inline]] inline MediumRound<T> nextRound(T fn, T r, double part, double tail) {
    const T t = r;
    const T w = fn * part;
    const T r2 = t - w;
    return {r2, fn * tail - ((t - r2) - w)};
}

inline std::uint32_t highWord(double x) {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}

inline int biasedExponent(double x) {
    return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff);
}

struct Reduced {
    int n; // the multiple of pi/2 taken off
    Remainder<double> y;
};

// The kernel of the reduced argument's quadrant.
template <typename K> [[gnu::always_inline]] inline double quadrantSine(const Reduced& y) {
    switch (static_cast<unsigned>(y.n) & 3) {
    case 0:
        return kernelSin<K>(y.y.y0, y.y.y1);
    case 1:
        return kernelCos<K>(y.y.y0, y.y.y1);
    case 2:
        return -kernelSin<K>(y.y.y0, y.y.y1);
    default:
        return -kernelCos<K>(y.y.y0, y.y.y1);
    }
}

// A finite x from 2^20 * pi/2 (high word 0x413921fb) up, reduced by pi/2:
// the large-argument reduction (musl_large_sine.cpp).
Reduced reduceLarge(double x);

// sin for those arguments, infinities and NaN.
template <typename K> [[gnu::noinline]] inline double sinLarge(double x, std::uint32_t ix) {
    if (ix >= 0x7ff00000) // infinity or NaN
        return x - x;
    return quadrantSine<K>(reduceLarge(x));
}

// The medium reduction of a positive x: the nearest multiple of pi/2, then
// one to three rounds of pi/2 in 33-bit parts.
template <typename K>
[[gnu::always_inline]] inline Reduced reduceMedium(double x, std::uint32_t ix) {
    double fn = nearestMultipleBiased<K>(x) - K::toint;
    int n = static_cast<std::int32_t>(fn);
    MediumRound<double> round = firstRound<K>(x, fn);
    // Only reached under directed rounding; kept so the steps stay the same.
    if (round.r - round.w < -K::pio4) [[unlikely]] {
        n--;
        fn--;
        round = firstRound<K>(x, fn);
    } else if (round.r - round.w > K::pio4) [[unlikely]] {
        n++;
        fn++;
        round = firstRound<K>(x, fn);
    }
    double y0 = round.r - round.w;
    const int ex = static_cast<int>(ix >> 20);
    if (ex - biasedExponent(y0) > 16) {
        round = nextRound(fn, round.r, K::pio2_2, K::pio2_2t);
        y0 = round.r - round.w;
        if (ex - biasedExponent(y0) > 49) {
            round = nextRound(fn, round.r, K::pio2_3, K::pio2_3t);
            y0 = round.r - round.w;
        }
    }
    return {n, {y0, (round.r - y0) - round.w}};
}

// sin of a positive x from about pi/4 to 2^20 * pi/2: the reduction and the
// kernel of its quadrant. (sin is odd in every step of this algorithm, so
// the sign is taken off before and put back after.)
template <typename K>
[[gnu::noinline]] inline double sinReducedPositive(double x, std::uint32_t ix) {
    Reduced y;
    if (ix <= 0x400f6a7a) {            // x ~<= 5pi/4
        if ((ix & 0xfffff) == 0x921fb) // x ~= pi/2 or 2pi/2: cancellation
            y = reduceMedium<K>(x, ix);
        else if (ix <= 0x4002d97c) // x ~<= 3pi/4
            y = {1, reduceByMultiple<K>(x, 1.0)};
        else
            y = {2, reduceByMultiple<K>(x, 2.0)};
    } else if (ix <= 0x401c463b) { // x ~<= 9pi/4
        if (ix <= 0x4015fdbc) {    // x ~<= 7pi/4
            if (ix == 0x4012d97c)  // x ~= 3pi/2
                y = reduceMedium<K>(x, ix);
            else
                y = {3, reduceByMultiple<K>(x, 3.0)};
        } else {
            if (ix == 0x401921fb) // x ~= 4pi/2
                y = reduceMedium<K>(x, ix);
            else
                y = {4, reduceByMultiple<K>(x, 4.0)};
        }
    } else {
        y = reduceMedium<K>(x, ix);
    }
    return quadrantSine<K>(y);
}

// The library's sin: below pi/4 inline, beyond it the calls above.
template <typename K = Constants> [[gnu::always_inline]] inline double sin(double x) {
    const std::uint32_t ix = highWord(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) {  // |x| ~<= pi/4
        if (ix < 0x3e500000) // |x| < 2^-26: the library returns x
            return x;
        return kernelSinExact<K>(x);
    }
    if (ix >= 0x413921fb) [[unlikely]] // large, infinite or NaN
        return sinLarge<K>(x, ix);
    const std::uint64_t sign = std::bit_cast<std::uint64_t>(x) & (std::uint64_t{1} << 63);
    const double magnitude = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ sign);
    return std::bit_cast<double>(
        std::bit_cast<std::uint64_t>(sinReducedPositive<K>(magnitude, ix)) ^ sign);
}

} // namespace mellix::dsp::musl
