// The browser build's sine. The WebAssembly module's C library is musl, whose
// sin is an out-of-line function there; a WebAssembly call keeps no register
// across it, so every one of the chain's ten sines per frame spilled and
// reloaded the chain's live values. Here the arguments up to pi/4 (quiet and
// moderate material gives mostly these) are computed inline, and larger ones
// in one call that reduces the argument and evaluates its quadrant's kernel;
// arguments past 2^20 * pi/2, infinities and NaNs go to the library's sin
// itself. It is the library's computation, operation for operation: the same
// IEEE operations in the same order give the same bits, and WebAssembly has
// one rounding mode and no fused multiply-add, and the build contracts
// nothing. A test compares it with the library's sin on every branch and
// both sides of each of its bounds.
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
#include <cmath>
#include <cstdint>

namespace mellix::dsp::musl {

// The sine kernel's polynomial on [-pi/4, pi/4], shared by both of its forms.
inline constexpr double kS1 = -1.66666666666666324348e-01;
struct SinTerms {
    double z; // x^2
    double v; // x^3
    double r; // the polynomial's tail
};
[[gnu::always_inline]] inline SinTerms sinTerms(double x) {
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    return {z, z * x, r};
}

// The kernels on [-pi/4, pi/4]; y is the tail of the reduced argument.
[[gnu::always_inline]] inline double kernelSin(double x, double y) {
    const SinTerms t = sinTerms(x);
    return x - ((t.z * (0.5 * y - t.v * t.r) - y) - t.v * kS1);
}

// The same kernel for an argument with no tail (|x| below pi/4).
[[gnu::always_inline]] inline double kernelSinExact(double x) {
    const SinTerms t = sinTerms(x);
    return x + t.v * (kS1 + t.z * t.r);
}

[[gnu::always_inline]] inline double kernelCos(double x, double y) {
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    double w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

inline std::uint32_t highWord(double x) {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}

inline int biasedExponent(double x) {
    return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff);
}

struct Reduced {
    int n;     // the multiple of pi/2 taken off
    double y0; // the remainder's head
    double y1; // and its tail
};

// x less k * pi/2 for small k, where one round of the three-part pi/2 is
// exact enough; the caller has excluded the multiples where it cancels.
[[gnu::always_inline]] inline Reduced reduceByMultiple(double x, int k, bool negative) {
    constexpr double pio2_1 = 1.57079632673412561417e+00;
    constexpr double pio2_1t = 6.07710050650619224932e-11;
    const double m = k * pio2_1;
    const double mt = k * pio2_1t;
    if (!negative) {
        const double z = x - m;
        const double y0 = z - mt;
        return {k, y0, (z - y0) - mt};
    }
    const double z = x + m;
    const double y0 = z + mt;
    return {-k, y0, (z - y0) + mt};
}

// The medium reduction: the nearest multiple of pi/2, then one to three
// rounds of pi/2 in 33-bit parts.
[[gnu::always_inline]] inline Reduced reduceMedium(double x, std::uint32_t ix) {
    constexpr double toint = 1.5 / 2.220446049250313080847e-16; // 1.5 / DBL_EPSILON
    constexpr double pio4 = 0x1.921fb54442d18p-1;
    constexpr double invpio2 = 6.36619772367581382433e-01;
    constexpr double pio2_1 = 1.57079632673412561417e+00;
    constexpr double pio2_1t = 6.07710050650619224932e-11;
    constexpr double pio2_2 = 6.07710050630396597660e-11;
    constexpr double pio2_2t = 2.02226624879595063154e-21;
    constexpr double pio2_3 = 2.02226624871116645580e-21;
    constexpr double pio2_3t = 8.47842766036889956997e-32;
    double fn = x * invpio2 + toint - toint;
    int n = static_cast<std::int32_t>(fn);
    double r = x - fn * pio2_1;
    double w = fn * pio2_1t;
    // Only reached under directed rounding; kept so the steps stay the same.
    if (r - w < -pio4) [[unlikely]] {
        n--;
        fn--;
        r = x - fn * pio2_1;
        w = fn * pio2_1t;
    } else if (r - w > pio4) [[unlikely]] {
        n++;
        fn++;
        r = x - fn * pio2_1;
        w = fn * pio2_1t;
    }
    double y0 = r - w;
    const int ex = static_cast<int>(ix >> 20);
    if (ex - biasedExponent(y0) > 16) {
        double t = r;
        w = fn * pio2_2;
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y0 = r - w;
        if (ex - biasedExponent(y0) > 49) {
            t = r;
            w = fn * pio2_3;
            r = t - w;
            w = fn * pio2_3t - ((t - r) - w);
            y0 = r - w;
        }
    }
    return {n, y0, (r - y0) - w};
}

// sin below for |x| ~> pi/4: the reduction and the kernel of its quadrant.
[[gnu::noinline]] inline double sinReduced(double x, std::uint32_t ix) {
    if (ix >= 0x413921fb) [[unlikely]] // large, infinite or NaN
        return std::sin(x);
    const bool negative = (std::bit_cast<std::uint64_t>(x) >> 63) != 0;
    Reduced y;
    if (ix <= 0x400f6a7a) {            // |x| ~<= 5pi/4
        if ((ix & 0xfffff) == 0x921fb) // |x| ~= pi/2 or 2pi/2: cancellation
            y = reduceMedium(x, ix);
        else if (ix <= 0x4002d97c) // |x| ~<= 3pi/4
            y = reduceByMultiple(x, 1, negative);
        else
            y = reduceByMultiple(x, 2, negative);
    } else if (ix <= 0x401c463b) { // |x| ~<= 9pi/4
        if (ix <= 0x4015fdbc) {    // |x| ~<= 7pi/4
            if (ix == 0x4012d97c)  // |x| ~= 3pi/2
                y = reduceMedium(x, ix);
            else
                y = reduceByMultiple(x, 3, negative);
        } else {
            if (ix == 0x401921fb) // |x| ~= 4pi/2
                y = reduceMedium(x, ix);
            else
                y = reduceByMultiple(x, 4, negative);
        }
    } else {
        y = reduceMedium(x, ix);
    }
    switch (static_cast<unsigned>(y.n) & 3) {
    case 0:
        return kernelSin(y.y0, y.y1);
    case 1:
        return kernelCos(y.y0, y.y1);
    case 2:
        return -kernelSin(y.y0, y.y1);
    default:
        return -kernelCos(y.y0, y.y1);
    }
}

// The library's sin: below pi/4 inline, beyond it the call above.
[[gnu::always_inline]] inline double sin(double x) {
    const std::uint32_t ix = highWord(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) {  // |x| ~<= pi/4
        if (ix < 0x3e500000) // |x| < 2^-26: the library returns x
            return x;
        return kernelSinExact(x);
    }
    return sinReduced(x, ix);
}

} // namespace mellix::dsp::musl
