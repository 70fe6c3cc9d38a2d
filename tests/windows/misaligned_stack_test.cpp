// A 32-bit Windows host may call with the stack aligned to 4 bytes only. A
// whole session (entry, dispatcher, parameters, both processing calls,
// close) made from such a stack must work as from an aligned one.
#include "misaligned_call.h"
#include "support/hosts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace mellix::test {
namespace {

// One 32-bit argument word holds a whole pointer only because this test is built for 32-bit x86;
// on a 64-bit target the cast would drop the upper half.
std::uint32_t word(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}
// Copies the bit pattern, since cdecl passes a float argument as its four raw bytes: 0.75f becomes
// 0x3F400000, where a value conversion would give 0.
std::uint32_t word(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
template <typename F> const void* code(F* fn) {
    return reinterpret_cast<const void*>(fn);
}

// The test parameter is the stack offset modulo 16, handed to each call into the plug-in through
// GetParam().
class MisalignedStack : public ::testing::TestWithParam<std::uint32_t> {
  protected:
    void SetUp() override { ASSERT_TRUE(library.loaded()) << library.error(); }

    // Lays out the dispatcher's six arguments in declaration order, one word each. The result
    // comes back unsigned from EAX, so it passes through VstInt32 to keep the sign of a negative
    // answer.
    VstIntPtr dispatch(AEffect* fx, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) const {
        return static_cast<VstInt32>(callMisaligned(
            code(fx->dispatcher),
            {word(fx), static_cast<std::uint32_t>(opcode), static_cast<std::uint32_t>(index),
             static_cast<std::uint32_t>(value), word(ptr), word(opt)},
            GetParam()));
    }

    // Renders in place: the same channel array serves as inputs and outputs, so left and right are
    // overwritten. Both must have equal length, as only left.size() is passed as the frame count.
    template <typename Sample, typename Proc>
    void process(AEffect* fx, Proc proc, std::vector<Sample>& left,
                 std::vector<Sample>& right) const {
        Sample* channels[2] = {left.data(), right.data()};
        callMisaligned(
            code(proc),
            {word(fx), word(channels), word(channels), static_cast<std::uint32_t>(left.size())},
            GetParam());
    }

    Vst2Module library{pluginPath()};
};

// A linear congruential generator that relies on unsigned wraparound modulo 2^32. Reading the
// state as signed and scaling by 2^-32 gives samples in [-0.5, 0.5); seed 1 yields 1015568748
// first, about 0.2365.
template <typename Sample> std::vector<Sample> noise(std::uint32_t seed, std::size_t n) {
    std::vector<Sample> v(n);
    for (Sample& s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<Sample>(static_cast<double>(static_cast<std::int32_t>(seed)) * 0x1p-32);
    }
    return v;
}

// The isfinite check is needed for NaN, which compares false against the limit and would otherwise
// pass.
template <typename Sample> bool allFiniteWithin(const std::vector<Sample>& v, double limit) {
    for (Sample s : v)
        if (!std::isfinite(s) || std::fabs(static_cast<double>(s)) > limit)
            return false;
    return true;
}

TEST_P(MisalignedStack, WholeSessionWorks) {
    const void* entry = library.symbol("VSTPluginMain");
    ASSERT_NE(entry, nullptr);
    auto* fx =
        reinterpret_cast<AEffect*>(callMisaligned(entry, {word(code(hostCallback))}, GetParam()));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->uniqueID, 0x6D656C6C);

    dispatch(fx, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    // 0.75 is exact in binary, so the value read back can be compared for equality and its text is
    // exact too.
    callMisaligned(code(fx->setParameter), {word(fx), 0u, word(0.75f)}, GetParam());
    EXPECT_EQ(callMisalignedFloat(code(fx->getParameter), {word(fx), 0u}, GetParam()), 0.75f);

    char text[kVstMaxEffectNameLen + 1] = {};
    dispatch(fx, effGetParamDisplay, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "0.750000");
    dispatch(fx, effGetEffectName, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "Mellix");
    char capability[] = "x2in2out";
    EXPECT_EQ(dispatch(fx, effCanDo, 0, 0, capability, 0.0f), 1);
    // The effect stores a pointer to its own state here and returns the size in bytes. A wrong
    // size must stop the test, because memcmp then reads 12 bytes through that pointer.
    void* chunk = nullptr;
    ASSERT_EQ(dispatch(fx, effGetChunk, 0, 0, &chunk, 0.0f), 12);
    // Three little-endian floats: 0x3F400000 is the 0.75 set above, and 0x3F800000 twice is 1.0
    // for the two parameters left alone.
    const unsigned char expected[12] = {0, 0, 0x40, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F};
    EXPECT_EQ(std::memcmp(chunk, expected, sizeof expected), 0);

    auto left = noise<float>(1, 512);
    auto right = noise<float>(2, 512);
    process(fx, fx->processReplacing, left, right);
    EXPECT_TRUE(allFiniteWithin(left, 2.0) && allFiniteWithin(right, 2.0));
    auto leftDouble = noise<double>(3, 512);
    auto rightDouble = noise<double>(4, 512);
    process(fx, fx->processDoubleReplacing, leftDouble, rightDouble);
    EXPECT_TRUE(allFiniteWithin(leftDouble, 2.0) && allFiniteWithin(rightDouble, 2.0));

    // Close comes last, as fx must not be used after it.
    EXPECT_EQ(dispatch(fx, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(hostLog().otherCalls.load(), 0);
}

// 0 is the aligned case, for comparison; the rest are what 4-byte hosts give.
INSTANTIATE_TEST_SUITE_P(StackOffsets, MisalignedStack, ::testing::Values(0u, 4u, 8u, 12u));

} // namespace
} // namespace mellix::test
