// Values a host might send, drawn by class from the fuzz input: plausible
// ones most of the time, and every kind of odd float, integer and frame count.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mellix::fuzz {

// Any 32-bit float: in range, just outside, negative, huge, subnormal,
// infinite, quiet and signalling NaN with payloads, or raw random bits.
inline float pickFloat(FuzzedDataProvider& in) {
    using L = std::numeric_limits<float>;
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
        return in.PickValueInArray({0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 0.75f});
    case 1:
    case 2:
    case 3:
        return in.ConsumeFloatingPointInRange(0.0f, 1.0f);
    case 4:
        return in.PickValueInArray(
            {std::nextafter(1.0f, 2.0f), std::nextafter(0.0f, -1.0f), 1.5f, 2.0f, -0.5f, -1.0f});
    case 5:
        return in.PickValueInArray({L::max(), -L::max(), 1e20f, -1e20f, 65536.0f});
    case 6:
        return in.PickValueInArray({L::denorm_min(), -L::denorm_min(), L::min(), -L::min(),
                                    std::bit_cast<float>(0x007FFFFFu)});
    case 7:
        return in.PickValueInArray({L::infinity(), -L::infinity()});
    case 8:
        return in.PickValueInArray({L::quiet_NaN(), -L::quiet_NaN(), L::signaling_NaN(),
                                    std::bit_cast<float>(0x7FC12345u),
                                    std::bit_cast<float>(0xFF800001u)});
    case 9:
        return in.ConsumeFloatingPoint<float>();
    default:
        return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    }
}

// A sample rate: usual ones, and zero, negative, NaN, infinities, tiny, huge.
inline float pickSampleRate(FuzzedDataProvider& in) {
    using L = std::numeric_limits<float>;
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
    case 1:
        return in.PickValueInArray(
            {44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f, 22050.0f, 8000.0f, 384000.0f});
    case 2:
        return in.PickValueInArray({0.0f, -0.0f, -44100.0f, -1.0f, L::quiet_NaN(), -L::quiet_NaN(),
                                    L::infinity(), -L::infinity()});
    case 3:
        return in.PickValueInArray({L::denorm_min(), L::min(), 1e-30f, 1.0f, 0.5f, 1e-3f});
    case 4:
        return in.PickValueInArray({L::max(), 1e30f, 1e12f, 3.0e9f});
    default:
        return pickFloat(in);
    }
}

// A 32-bit integer around the edges that matter for indexes and counts.
inline std::int32_t pickIndex(FuzzedDataProvider& in) {
    using L = std::numeric_limits<std::int32_t>;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
    case 1:
        return in.ConsumeIntegralInRange<std::int32_t>(-2, 4);
    case 2:
        return in.PickValueInArray({L::min(), L::max(), L::min() + 1, L::max() - 1, 255, 256});
    default:
        return in.ConsumeIntegral<std::int32_t>();
    }
}

inline std::intptr_t pickValue(FuzzedDataProvider& in) {
    using L = std::numeric_limits<std::intptr_t>;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
    case 1:
        return in.ConsumeIntegralInRange<std::intptr_t>(-2, 4);
    case 2:
        return in.PickValueInArray<std::intptr_t>(
            {L::min(), L::max(), std::numeric_limits<std::int32_t>::max(),
             std::numeric_limits<std::int32_t>::min(), std::intptr_t{1} << 32});
    default:
        return in.ConsumeIntegral<std::intptr_t>();
    }
}

// A frame count: mostly small blocks, also zero, negative and the extremes.
// Positive counts stay within maxFrames so that buffers of that size exist.
inline std::int32_t pickFrames(FuzzedDataProvider& in, std::int32_t maxFrames) {
    using L = std::numeric_limits<std::int32_t>;
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        return in.PickValueInArray({0, -1, -2, L::min(), L::min() + 1, -4096});
    case 1:
        return in.ConsumeIntegralInRange<std::int32_t>(L::min(), 0);
    case 2:
        return 1;
    case 3:
        return in.ConsumeIntegralInRange<std::int32_t>(1, maxFrames);
    default:
        return in.ConsumeIntegralInRange<std::int32_t>(1, 64);
    }
}

} // namespace mellix::fuzz
