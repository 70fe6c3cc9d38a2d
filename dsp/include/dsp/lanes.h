// Vectors of doubles and of 64-bit integers in N lanes (GCC's vector
// extensions: SSE2 or AVX2 on x86, NEON on aarch64, scalar code elsewhere),
// and the few operations on them that the sine's lanes need. Every
// operation is element-wise IEEE or integer arithmetic.
#pragma once

#include <bit>
#include <cstdint>

namespace mellix::dsp::lanes {

// I is what comparing two D gives: 64-bit integer lanes (long with GCC, long
// long with clang), used for masks and for integer arithmetic on the bits.
template <int N> struct Vectors;
template <> struct Vectors<2> {
    using D = double __attribute__((vector_size(16)));
    using I = decltype(D{} < D{});
};
template <> struct Vectors<4> {
    using D = double __attribute__((vector_size(32)));
    using I = decltype(D{} < D{});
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

template <typename I> [[gnu::always_inline]] inline I choose(I mask, I a, I b) {
    return (mask & a) | (~mask & b);
}

} // namespace mellix::dsp::lanes
