// The byte orders the interfaces and their files use, against bytes written
// out by hand: each width and order, floats as their IEEE bits, and the
// four-character codes, whatever the machine's own order.
#include "abi/bytes/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace mellix::abi {
namespace {

using Bytes = std::vector<unsigned char>;

// The value stored and loaded in both orders; `big` is its big-endian bytes,
// the little-endian ones are these reversed.
template <typename T> void expectBothOrders(T value, const Bytes& big) {
    SCOPED_TRACE(static_cast<std::uint64_t>(value));
    const Bytes little(big.rbegin(), big.rend());
    Bytes out(sizeof(T));
    storeBigEndian(value, out.data());
    EXPECT_EQ(out, big);
    storeLittleEndian(value, out.data());
    EXPECT_EQ(out, little);
    EXPECT_EQ(loadBigEndian<T>(big.data()), value);
    EXPECT_EQ(loadLittleEndian<T>(little.data()), value);
}

TEST(ByteOrder, EveryWidthInBothOrders) {
    expectBothOrders<std::uint8_t>(0x12, {0x12});
    expectBothOrders<std::uint16_t>(0xABCD, {0xAB, 0xCD});
    expectBothOrders<std::uint32_t>(0x12345678, {0x12, 0x34, 0x56, 0x78});
    expectBothOrders<std::uint32_t>(0xFFFFFFFE, {0xFF, 0xFF, 0xFF, 0xFE});
    expectBothOrders<std::uint64_t>(0x0102030405060708, {1, 2, 3, 4, 5, 6, 7, 8});
    expectBothOrders<std::uint64_t>(0x8000000000000001, {0x80, 0, 0, 0, 0, 0, 0, 1});
}

struct FloatCase {
    float value;
    std::array<unsigned char, 4> big;
};

TEST(ByteOrder, FloatsAsTheirBits) {
    const FloatCase cases[] = {
        {1.0f, {0x3F, 0x80, 0, 0}},  {0.25f, {0x3E, 0x80, 0, 0}}, {-0.0f, {0x80, 0, 0, 0}},
        {-2.5f, {0xC0, 0x20, 0, 0}}, {0x1p-149f, {0, 0, 0, 1}}, // the smallest subnormal: no flush
                                                                // to zero
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.value);
        std::array<unsigned char, 4> big{}, little{};
        storeBigEndianFloat(c.value, big.data());
        storeLittleEndianFloat(c.value, little.data());
        EXPECT_EQ(big, c.big);
        EXPECT_EQ(little, (std::array<unsigned char, 4>{c.big[3], c.big[2], c.big[1], c.big[0]}));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(loadBigEndianFloat(big.data())),
                  std::bit_cast<std::uint32_t>(c.value));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(loadLittleEndianFloat(little.data())),
                  std::bit_cast<std::uint32_t>(c.value));
    }
    // A NaN's payload and sign come back as they went.
    const unsigned char nan[4] = {0xFF, 0xC0, 0x12, 0x34};
    std::array<unsigned char, 4> back{};
    storeBigEndianFloat(loadBigEndianFloat(nan), back.data());
    EXPECT_EQ(back, (std::array<unsigned char, 4>{0xFF, 0xC0, 0x12, 0x34}));
}

TEST(ByteOrder, FourCharacterCodesPutTheFirstInTheTopByte) {
    static_assert(fourCharCode('V', 's', 't', 'P') == 0x56737450);
    static_assert(fourCharCode('m', 'e', 'l', 'l') == 0x6D656C6C);
    // Characters above 0x7F are bytes, not negative numbers.
    static_assert(static_cast<std::uint32_t>(fourCharCode('\xFF', 'a', '\x80', 'b')) ==
                  0xFF618062u);
    unsigned char bytes[4] = {};
    storeBigEndian(static_cast<std::uint32_t>(fourCharCode('C', 'c', 'n', 'K')), bytes);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{'C', 'c', 'n', 'K'}));
}

} // namespace
} // namespace mellix::abi
