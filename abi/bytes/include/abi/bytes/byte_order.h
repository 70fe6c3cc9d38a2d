// How the plug-in interfaces and their files store numbers: as bytes in an
// order of their own, whatever the machine's. The state chunk holds
// little-endian floats, the VST 2.4 preset files big-endian words, the VST3
// preset files little-endian ones; four-character codes are big-endian.
//
// Here in abi/, header only and needing nothing but the standard library,
// because this is the one place every reader and writer of those bytes may
// include: the model (for its state chunk; it sees this library and no
// interface), the format adapters, the tools and tests, and the host
// stacks, which see abi/ alone.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace mellix::abi {

template <std::unsigned_integral T> constexpr T loadBigEndian(const unsigned char* bytes) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value << 8 | T{bytes[i]});
    return value;
}

template <std::unsigned_integral T> constexpr T loadLittleEndian(const unsigned char* bytes) {
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        value = static_cast<T>(value << 8 | T{bytes[i]});
    return value;
}

template <std::unsigned_integral T> constexpr void storeBigEndian(T value, unsigned char* bytes) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * (sizeof(T) - 1 - i)));
}

template <std::unsigned_integral T>
constexpr void storeLittleEndian(T value, unsigned char* bytes) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Floats travel as the bits of their IEEE single.
constexpr float loadBigEndianFloat(const unsigned char* bytes) {
    return std::bit_cast<float>(loadBigEndian<std::uint32_t>(bytes));
}

constexpr float loadLittleEndianFloat(const unsigned char* bytes) {
    return std::bit_cast<float>(loadLittleEndian<std::uint32_t>(bytes));
}

constexpr void storeBigEndianFloat(float value, unsigned char* bytes) {
    storeBigEndian(std::bit_cast<std::uint32_t>(value), bytes);
}

constexpr void storeLittleEndianFloat(float value, unsigned char* bytes) {
    storeLittleEndian(std::bit_cast<std::uint32_t>(value), bytes);
}

// Four-character codes are stored with the first character in the top byte.
constexpr std::int32_t fourCharCode(char a, char b, char c, char d) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                    static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
    return static_cast<std::int32_t>(loadBigEndian<std::uint32_t>(bytes));
}

} // namespace mellix::abi
