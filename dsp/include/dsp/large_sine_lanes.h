// The large-argument reduction (musl_large_sine.cpp) in vector lanes, for
// the common case: a finite |x| of at least 2^26 (so that the remainder
// needs five 24-bit chunks, never six) whose first chunks of the fraction
// do not all cancel. Every step is the scalar code's, with its integer
// steps done on exactly representable integers in double or integer lanes;
// lanes outside that case are marked for the scalar code. Hostile input
// (full-scale jumps of 1e30) reaches this ten times a frame.
#pragma once

#include "lanes.h"
#include "musl_large_tables.h"
#include "musl_sine.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mellix::dsp::lanes {

// floor(v) for integer-valued or not, 0 <= v < 2^52: rounded to an integer,
// then one less where that rounded up.
template <typename D, typename I> [[gnu::always_inline]] inline D floorSmall(D v) {
    const D rounded = (v + 0x1p52) - 0x1p52;
    return rounded - std::bit_cast<D>(std::bit_cast<I>(D{} + 1.0) & (rounded > v));
}

// An integer-valued double in [0, 2^52) as an integer, and back.
template <typename D, typename I> [[gnu::always_inline]] inline I toInteger(D v) {
    return std::bit_cast<I>(v + 0x1p52) - std::bit_cast<std::int64_t>(0x1p52);
}
template <typename D, typename I> [[gnu::always_inline]] inline D toDouble(I i) {
    return std::bit_cast<D>(i + std::bit_cast<std::int64_t>(0x1p52)) - 0x1p52;
}

// 2^e for integer lanes e in the normal range.
template <typename D, typename I> [[gnu::always_inline]] inline D powerOfTwo(I e) {
    return std::bit_cast<D>((e + 0x3ff) << 52);
}

template <typename D, typename I> struct LargeLanes {
    musl::Remainder<D> y;
    I quadrant; // the multiple of pi/2 taken off, its low bits
    I scalar;   // lanes the vector steps do not cover
};

// Lane i of the result is table[index[i] + offset], built in registers.
template <int N, typename D, typename I>
[[gnu::always_inline]] inline D lookUp(const double* table, I index, int offset) {
    const auto at = [&](int lane) { return table[static_cast<std::size_t>(index[lane] + offset)]; };
    if constexpr (N == 2)
        return D{at(0), at(1)};
    else
        return D{at(0), at(1), at(2), at(3)};
}

// The product terms' chunk i: x's pieces times the chunks of 2/pi that meet
// them (f[k] is chunk jv - 2 + k).
template <typename D> [[gnu::always_inline]] inline D productTerm(const D* x, const D* f, int i) {
    return ((x[0] * f[i + 2]) + x[1] * f[i + 1]) + x[2] * f[i];
}

// One pass of the reduction over q[0..Jz]: the chunks iq[0..Jz-1], least
// significant first, the multiple modulo 8 (n), whether the fraction is
// above a half (ih), and the fraction's remaining part (z).
template <int Jz, typename D, typename I> struct Pass {
    D iq[Jz];
    D z;
    I n;
    I ih;
};
template <int N, int Jz, typename D, typename I>
[[gnu::always_inline]] inline Pass<Jz, D, I> distil(const D* q, I q0) {
    Pass<Jz, D, I> p;
    D z = q[Jz];
    for (int i = 0, j = Jz; j > 0; ++i, --j) {
        const D fw = floorSmall<D, I>(0x1p-24 * z);
        p.iq[i] = z - 0x1p24 * fw;
        z = q[j - 1] + fw;
    }
    // The integer part modulo 8, and the fraction.
    z *= powerOfTwo<D, I>(q0);
    z -= 8.0 * floorSmall<D, I>(z * 0.125);
    I n = toInteger<D, I>(floorSmall<D, I>(z));
    z -= toDouble<D, I>(n);
    // Where q0 > 0 the top chunk holds integer bits too.
    const I positive = q0 > 0;
    // (Every value shifted is non-negative: the arithmetic shifts are the
    // scalar code's logical ones.)
    const I top = toInteger<D, I>(p.iq[Jz - 1]);
    const I shift = (24 - q0) & positive;
    const I intBits = (top >> shift) & positive;
    n += intBits;
    const I topLeft = top - (intBits << shift);
    const I halfShift = (23 - q0) & (q0 >= 0);
    I ih = (topLeft >> halfShift) & (q0 >= 0);
    ih = choose(q0 < 0, (z >= 0.5) & 2, ih);
    p.iq[Jz - 1] = select(positive, toDouble<D, I>(topLeft), p.iq[Jz - 1]);

    // A fraction above 1/2: take 1 - fraction.
    const I above = ih > 0;
    if (anyLane<N>(above)) {
        n += above & 1;
        I carry{};
        for (int i = 0; i < Jz; ++i) {
            const I j = toInteger<D, I>(p.iq[i]);
            const I nonZero = j != 0;
            const I complemented = choose(carry, 0xffffff - j, choose(nonZero, 0x1000000 - j, j));
            p.iq[i] = select(above, toDouble<D, I>(complemented), p.iq[i]);
            carry = carry | nonZero;
        }
        const I topMask =
            choose(q0 == 1, I{} + 0x7fffff, choose(q0 == 2, I{} + 0x3fffff, I{} + 0xffffff));
        p.iq[Jz - 1] =
            select(above, toDouble<D, I>(toInteger<D, I>(p.iq[Jz - 1]) & topMask), p.iq[Jz - 1]);
        D flipped = 1.0 - z;
        flipped = select(carry, flipped - powerOfTwo<D, I>(q0), flipped);
        z = select(ih == 2, flipped, z);
    }
    p.z = z;
    p.n = n;
    p.ih = ih;
    return p;
}

// The chunks iq[0..Jz] (iq[Jz] worth 2^q0) times pi/2 in pieces, summed
// into a head and a tail, negated where ih is set.
template <int Jz, typename D, typename I>
[[gnu::always_inline]] inline musl::Remainder<D> remainder(const D* iq, I q0, I ih) {
    D q[Jz + 1];
    D fw = powerOfTwo<D, I>(q0);
    for (int i = Jz; i >= 0; --i) {
        q[i] = fw * iq[i];
        fw *= 0x1p-24;
    }
    D fq[Jz + 1];
    for (int i = Jz; i >= 0; --i) {
        D sum = musl::kHalfPi[0] * q[i];
        for (int k = 1; k <= 4 && k <= Jz - i; ++k)
            sum += musl::kHalfPi[k] * q[i + k];
        fq[Jz - i] = sum;
    }
    D head = fq[Jz];
    for (int i = Jz - 1; i >= 0; --i)
        head += fq[i];
    D tail = fq[0] - head;
    for (int i = 1; i <= Jz; ++i)
        tail += fq[i];
    const I negate = static_cast<std::int64_t>(std::uint64_t{1} << 63) & (ih != 0);
    return {std::bit_cast<D>(std::bit_cast<I>(head) ^ negate),
            std::bit_cast<D>(std::bit_cast<I>(tail) ^ negate)};
}

// The fraction's last part as one more chunk: z * 2^-q0, whole.
template <typename D, typename I> [[gnu::always_inline]] inline D lastChunk(D z, I q0, I& wide) {
    const D last = z * powerOfTwo<D, I>(-q0);
    wide = last >= 0x1p24; // cut in two by the scalar code (only below 2^26)
    return floorSmall<D, I>(std::bit_cast<D>(std::bit_cast<I>(last) & ~wide));
}

template <typename D, typename I, int Jz>
[[gnu::always_inline]] inline void chunksWith(D (&out)[Jz + 1], const D (&iq)[Jz], D last) {
    for (int i = 0; i < Jz; ++i)
        out[i] = iq[i];
    out[Jz] = last;
}

// |x| reduced by pi/2, for positive finite lanes a of at least 2^20 * pi/2:
// the first pass over five product terms and, where all of the fraction's
// bits so far cancelled (z == 0), the second over six, as the scalar code
// takes them. Rarer courses (more terms, a last chunk to cut) go to it.
template <int N, typename D, typename I>
[[gnu::always_inline]] inline LargeLanes<D, I> reduceLargeLanes(D a) {
    const I bits = std::bit_cast<I>(a);
    const I e0 = (bits >> 52) - (0x3ff + 23);
    // The mantissa as an integer of up to 72 bits, in three 24-bit pieces.
    D z = std::bit_cast<D>((bits & static_cast<std::int64_t>(~std::uint64_t{0} >> 12)) |
                           (std::int64_t{0x3ff + 23} << 52));
    D x[3];
    x[0] = floorSmall<D, I>(z);
    z = (z - x[0]) * 0x1p24;
    x[1] = floorSmall<D, I>(z);
    x[2] = (z - x[1]) * 0x1p24;
    // The chunks of 2/pi that meet x's pieces: jv from the exponent.
    // jv = (e0 - 3) / 24, at least 0: e0 is below 1002 for every double,
    // where v * 2731 >> 16 is v / 24 exactly.
    I v = e0 - 3;
    v = v & ~(v < 0);
    const I jv = (v * 2731) >> 16;
    const I q0 = e0 - 24 * (jv + 1);
    D f[8]; // chunks jv - 2 .. jv + 5
    // Lanes of one magnitude (a run of hostile samples) share their chunks.
    const bool oneOffset = allLanes<N>(jv == jv[0]);
    const double* chunksAt = musl::kTwoOverPiPadded.data() + jv[0];
    if (oneOffset)
        for (int k = 0; k < 7; ++k)
            f[k] = D{} + chunksAt[k];
    else
        for (int k = 0; k < 7; ++k)
            f[k] = lookUp<N, D, I>(musl::kTwoOverPiPadded.data(), jv, k);
    D q[6];
    for (int i = 0; i < 5; ++i)
        q[i] = productTerm(x, f, i);

    const Pass<4, D, I> first = distil<N, 4, D, I>(q, q0);
    I wide;
    D chunks[5];
    chunksWith<D, I, 4>(chunks, first.iq, lastChunk<D, I>(first.z, q0, wide));
    musl::Remainder<D> y = remainder<4, D, I>(chunks, q0, first.ih);
    I n = first.n;
    const I cancelled = first.z == 0.0;
    I scalar = (wide & ~cancelled) | (cancelled & (first.iq[3] == 0.0));
    const I again = cancelled & ~scalar;
    if (anyLane<N>(again)) [[unlikely]] {
        f[7] =
            oneOffset ? D{} + chunksAt[7] : lookUp<N, D, I>(musl::kTwoOverPiPadded.data(), jv, 7);
        q[5] = productTerm(x, f, 5);
        const Pass<5, D, I> second = distil<N, 5, D, I>(q, q0);
        const I zero = second.z == 0.0;
        // Zero again: the last chunk is dropped (it is not zero, or the
        // scalar code would take one more term).
        const musl::Remainder<D> dropped = remainder<4, D, I>(second.iq, q0 - 24, second.ih);
        D six[6];
        chunksWith<D, I, 5>(six, second.iq, lastChunk<D, I>(second.z, q0, wide));
        const musl::Remainder<D> kept = remainder<5, D, I>(six, q0, second.ih);
        y = {select(again, select(zero, dropped.y0, kept.y0), y.y0),
             select(again, select(zero, dropped.y1, kept.y1), y.y1)};
        n = choose(again, second.n, n);
        scalar = scalar | (again & ((zero & (second.iq[4] == 0.0)) | (~zero & wide)));
    }
    return {y, n & 3, scalar};
}

} // namespace mellix::dsp::lanes
