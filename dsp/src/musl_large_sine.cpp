// The stage sine for |x| from 2^20 * pi/2 up, infinities and NaN: musl's sin
// for those arguments, operation for operation in IEEE double arithmetic.
// |x| is split into three 24-bit pieces and reduced by pi/2 with the
// multi-precision reduction (2/pi in 24-bit chunks, only the chunks that
// matter for x's exponent multiplied out, pi/2 in 24-bit pieces for the
// remainder); the quadrant's kernel from musl_sine.h then gives the sine.
// musl's scalbn and floor calls are replaced by exact bit and integer
// equivalents on the ranges they see here. No call into the C library, no
// allocation, no lock: it runs on the audio thread.
//
// Derived from musl's sin.c, __sin.c, __cos.c, __rem_pio2.c and
// __rem_pio2_large.c:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunSoft, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely
//   granted, provided that this notice is preserved.
// and musl (MIT licence), Copyright (c) 2005-2020 Rich Felker, et al.; the
// reduction optimised by Bruce D. Evans.
#include "dsp/musl_large_tables.h"
#include "dsp/musl_sine.h"

#include <bit>
#include <cstdint>

namespace mellix::dsp::musl {
namespace {

// The reduction's precision for double: the initial number of terms (jk) and
// of pieces of pi/2 (jp).
constexpr int kTerms = 4;
constexpr int kPieces = 4;

// 2^e for e in the normal range: what scalbn(1.0, e) gives.
inline double powerOfTwo(int e) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(0x3ff + e) << 52);
}

// The chunks iq[0..jz] (iq[jz] worth 2^q0) times pi/2 as y[0] + y[1],
// negated when `negate`: the library's sums in its order. Fixed, when not
// -1, is jz known at compile time (the common case), so that the loops
// unroll.
template <int Fixed>
[[gnu::always_inline]] inline void toRemainder(const std::int32_t* iq, int jzGiven, int q0,
                                               bool negate, double* y) {
    const int jz = Fixed >= 0 ? Fixed : jzGiven;
    double qd[24];
    double fq[24];
    double fw = powerOfTwo(q0);
    for (int i = jz; i >= 0; i--) {
        qd[i] = fw * static_cast<double>(iq[i]);
        fw *= 0x1p-24;
    }
    fq[0] = 0.0;
    for (int i = jz; i >= 0; i--) {
        fw = 0.0;
        for (int k = 0; k <= kPieces && k <= jz - i; k++)
            fw += kHalfPi[k] * qd[i + k];
        fq[jz - i] = fw;
    }

    // Sum into a head and a tail.
    fw = 0.0;
    for (int i = jz; i >= 0; i--)
        fw += fq[i];
    y[0] = negate ? -fw : fw;
    fw = fq[0] - fw;
    for (int i = 1; i <= jz; i++)
        fw += fq[i];
    y[1] = negate ? -fw : fw;
}

// The remainder of x * 2^e0 (x[0..nx-1] 24-bit pieces, x[0] non-zero) by
// pi/2 as y[0] + y[1], and the multiple of pi/2 taken off, modulo 8.
//
// Until the fraction is scaled back to a double, the library's arithmetic
// here is on integers held in doubles, and exact: products of 24-bit pieces
// and their sums stay below 2^53, and the scalings are by powers of two. The
// same values are computed in 64-bit integers, which is quicker: the
// distilling into 24-bit chunks becomes shifts and masks, scalbn and floor
// for the integer part modulo 8 a shift. Only the sums of the chunks times
// the pieces of pi/2 round, and they run in double, in the library's order.
template <int nx> int reduceLarge(const std::int64_t* x, double* y, int e0) {
    // Sized for the largest case: nx = 3, and the terms added when the
    // first ones cancel (a few at most for double).
    std::int64_t f[24];
    std::int64_t q[24];
    std::int32_t iq[24];

    const int jk = kTerms;
    const int jx = nx - 1;
    int jv = (e0 - 3) / 24;
    if (jv < 0)
        jv = 0;
    int q0 = e0 - 24 * (jv + 1);

    // f[0..jx+jk]: the chunks of 2/pi that meet x's pieces; q[i] the sums
    // of the products that fall on chunk i.
    {
        int j = jv - jx;
        const int m = jx + jk;
        for (int i = 0; i <= m; i++, j++)
            f[i] = j < 0 ? 0 : kTwoOverPi[j];
    }
    for (int i = 0; i <= jk; i++) {
        std::int64_t sum = 0;
        for (int j = 0; j <= jx; j++)
            sum += x[j] * f[jx + i - j];
        q[i] = sum;
    }

    int jz = jk;
    int n;
    int ih;
    double z;
    for (;;) {
        // Distil q[] into 24-bit chunks iq[], least significant first.
        int i = 0;
        std::int64_t top = q[jz];
        for (int j = jz; j > 0; i++, j--) {
            iq[i] = static_cast<std::int32_t>(top & 0xffffff);
            top = q[j - 1] + (top >> 24);
        }

        // The integer part of top * 2^q0 modulo 8, and the fraction.
        if (q0 < 0) {
            n = static_cast<int>((top >> -q0) & 7);
            z = static_cast<double>(top & ((std::int64_t{1} << -q0) - 1)) * powerOfTwo(q0);
        } else {
            n = static_cast<int>((top << q0) & 7);
            z = 0.0;
        }
        ih = 0;
        if (q0 > 0) { // iq[jz-1] holds integer bits too
            i = iq[jz - 1] >> (24 - q0);
            n += i;
            iq[jz - 1] -= i << (24 - q0);
            ih = iq[jz - 1] >> (23 - q0);
        } else if (q0 == 0) {
            ih = iq[jz - 1] >> 23;
        } else if (z >= 0.5) {
            ih = 2;
        }

        if (ih > 0) { // fraction above 1/2: take 1 - fraction
            n += 1;
            int carry = 0;
            for (i = 0; i < jz; i++) {
                const std::int32_t j = iq[i];
                if (carry == 0) {
                    if (j != 0) {
                        carry = 1;
                        iq[i] = 0x1000000 - j;
                    }
                } else {
                    iq[i] = 0xffffff - j;
                }
            }
            if (q0 == 1)
                iq[jz - 1] &= 0x7fffff;
            else if (q0 == 2)
                iq[jz - 1] &= 0x3fffff;
            if (ih == 2) {
                z = 1.0 - z;
                if (carry != 0)
                    z -= powerOfTwo(q0);
            }
        }

        // All the bits computed cancelled: take more terms of 2/pi.
        if (z != 0.0)
            break;
        std::int32_t any = 0;
        for (i = jz - 1; i >= jk; i--)
            any |= iq[i];
        if (any != 0)
            break;
        int k = 1;
        while (iq[jk - k] == 0)
            k++;
        for (i = jz + 1; i <= jz + k; i++) {
            f[jx + i] = jv + i < kTwoOverPiChunks ? kTwoOverPi[jv + i] : 0;
            std::int64_t sum = 0;
            for (int j = 0; j <= jx; j++)
                sum += x[j] * f[jx + i - j];
            q[i] = sum;
        }
        jz += k;
    }

    // Drop zero chunks at the end, or cut the fraction's last part into
    // 24-bit chunks.
    if (z == 0.0) {
        jz -= 1;
        q0 -= 24;
        while (iq[jz] == 0) {
            jz--;
            q0 -= 24;
        }
    } else {
        const auto last = static_cast<std::int32_t>(z * powerOfTwo(-q0));
        if (last >= 0x1000000) {
            iq[jz] = last & 0xffffff;
            jz += 1;
            q0 += 24;
            iq[jz] = last >> 24;
        } else {
            iq[jz] = last;
        }
    }

    if (jz == 4)
        toRemainder<4>(iq, 4, q0, ih != 0, y);
    else
        toRemainder<-1>(iq, jz, q0, ih != 0, y);
    return n & 7;
}

} // namespace

Reduced reduceLarge(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint32_t ix = static_cast<std::uint32_t>(bits >> 32) & 0x7fffffff;

    // |x| as 2^e0 times an integer of up to 72 bits in three 24-bit pieces:
    // the library sets the exponent to 23 and cuts 24 bits at a time, which
    // takes the 53-bit mantissa's top 24 bits, the next 24, and the last 5
    // shifted up by 19.
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const std::int64_t tx[3] = {static_cast<std::int64_t>(mantissa >> 29),
                                static_cast<std::int64_t>((mantissa >> 5) & 0xffffff),
                                static_cast<std::int64_t>((mantissa & 31) << 19)};
    int i = 2;
    while (tx[i] == 0)
        i--;
    double ty[2];
    const int e0 = static_cast<int>(ix >> 20) - (0x3ff + 23);
    int n = i == 2   ? reduceLarge<3>(tx, ty, e0)
            : i == 1 ? reduceLarge<2>(tx, ty, e0)
                     : reduceLarge<1>(tx, ty, e0);
    if (bits >> 63)
        return {-n, {-ty[0], -ty[1]}};
    return {n, {ty[0], ty[1]}};
}

} // namespace mellix::dsp::musl
