// The tables of the large-argument reduction: 2/pi in 24-bit chunks and pi/2
// in 24-bit pieces, for the scalar code (musl_large_sine.cpp) and its
// vector lanes (large_sine_lanes.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mellix::dsp::musl {

// The bits of 2/pi after the binary point, 24 to an entry (1680 bits), and
// pi/2 cut into 24-bit pieces, each exact in a double. Both were computed
// here, not copied: pi to 1900 bits with Machin's formula in Python integer
// arithmetic (pi = 16 arctan(1/5) - 4 arctan(1/239), 32 guard bits), then
//   q = (2 << 2 * 1900) // pi                      # 2/pi * 2^1900
//   twoOverPi[i] = (q >> (1900 - 24 * (i + 1))) & 0xffffff
//   h = pi >> 1                                     # pi/2 * 2^1900
//   halfPi[k] = ((h >> (1900 - 23 - 24 * k)) & 0xffffff) * 2^-(23 + 24 * k)
// The pieces of pi/2 are given in hexadecimal so that they are exact.
inline constexpr std::int32_t kTwoOverPi[] = {
    0xA2F983, 0x6E4E44, 0x1529FC, 0x2757D1, 0xF534DD, 0xC0DB62, 0x95993C, 0x439041, 0xFE5163,
    0xABDEBB, 0xC561B7, 0x246E3A, 0x424DD2, 0xE00649, 0x2EEA09, 0xD1921C, 0xFE1DEB, 0x1CB129,
    0xA73EE8, 0x8235F5, 0x2EBB44, 0x84E99C, 0x7026B4, 0x5F7E41, 0x3991D6, 0x398353, 0x39F49C,
    0x845F8B, 0xBDF928, 0x3B1FF8, 0x97FFDE, 0x05980F, 0xEF2F11, 0x8B5A0A, 0x6D1F6D, 0x367ECF,
    0x27CB09, 0xB74F46, 0x3F669E, 0x5FEA2D, 0x7527BA, 0xC7EBE5, 0xF17B3D, 0x0739F7, 0x8A5292,
    0xEA6BFB, 0x5FB11F, 0x8D5D08, 0x560330, 0x46FC7B, 0x6BABF0, 0xCFBC20, 0x9AF436, 0x1DA9E3,
    0x91615E, 0xE61B08, 0x659985, 0x5F14A0, 0x68408D, 0xFFD880, 0x4D7327, 0x310606, 0x1556CA,
    0x73A8C9, 0x60E27B, 0xC08C6B, 0x47C419, 0xC367CD, 0xDCE809, 0x2A8359,
};
inline constexpr double kHalfPi[] = {
    0x1.921fb4p+0,   // 0x3ff921fb40000000
    0x1.4442dp-24,   // 0x3e74442d00000000
    0x1.846988p-48,  // 0x3cf8469880000000
    0x1.8cc516p-72,  // 0x3b78cc5160000000
    0x1.01b838p-96,  // 0x39f01b8380000000
    0x1.a25204p-120, // 0x387a252040000000
    0x1.382228p-145, // 0x36e3822280000000
    0x1.9f31dp-169,  // 0x3569f31d00000000
};
inline constexpr int kTwoOverPiChunks = static_cast<int>(sizeof kTwoOverPi / sizeof kTwoOverPi[0]);

// The chunks as doubles, two zero chunks first: entry jv + k is chunk
// jv - 2 + k, so the lanes read the chunks below the first as 0.
inline constexpr auto kTwoOverPiPadded = [] {
    std::array<double, kTwoOverPiChunks + 2> padded{};
    for (int i = 0; i < kTwoOverPiChunks; ++i)
        padded[static_cast<std::size_t>(i) + 2] = static_cast<double>(kTwoOverPi[i]);
    return padded;
}();

} // namespace mellix::dsp::musl
