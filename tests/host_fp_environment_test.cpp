// Hosts that leave the FPU in another state: flush-to-zero, denormals-are-
// zero, another rounding mode, unmasked exceptions, reduced x87 precision.
// The output must be the same bits as under IEEE defaults, and the host gets
// its own state back.
#include "formats/common/ieee_guard.h"
#include "support/host_fixture.h"
#include "support/model_instance.h"
#include "support/sample_types.h"
#include "support/test_signals.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace mellix::test {
namespace {

#if defined(MELLIX_X86_FP_CONTROL) || defined(MELLIX_ARM_FP_CONTROL)

// Music with NaN, infinity and subnormal stretches, which a flushed or
// trapping FPU would treat differently.
template <typename Sample> Stereo<Sample> awkwardInput(std::size_t frames) {
    Stereo<Sample> signal = musicLike<Sample>(frames, 3);
    for (std::size_t i = 0; i < frames; i += 97)
        signal.left[i] = std::numeric_limits<Sample>::quiet_NaN();
    for (std::size_t i = 40; i < frames; i += 131)
        signal.right[i] = std::numeric_limits<Sample>::infinity();
    for (std::size_t i = frames / 2; i < frames / 2 + 200 && i < frames; ++i) {
        signal.left[i] = std::numeric_limits<Sample>::denorm_min() * static_cast<Sample>(i % 7);
        signal.right[i] = -std::numeric_limits<Sample>::denorm_min() * 3;
    }
    return signal;
}

#if defined(MELLIX_X86_FP_CONTROL)

using formats::readMxcsr;
using formats::readX87Control;
using formats::writeMxcsr;
using formats::writeX87Control;

struct HostState {
    std::uint32_t mxcsr;
    std::uint16_t x87;
};

// A host's FPU: flush-to-zero, denormals-are-zero, rounding toward zero,
// invalid-operation and overflow traps unmasked; x87 at 24-bit precision,
// rounding up (its exceptions stay masked).
constexpr HostState kHostileHost{0x8000u | 0x6000u | 0x0040u | 0x1B00u, 0x087F};

// Runs `call` as a hostile host would, then checks the host got its FPU
// state back. The status flags in MXCSR's low bits are the host's own to keep.
template <typename Call> void underHostileFpu(Call&& call) {
    const std::uint32_t savedMxcsr = readMxcsr();
    const std::uint16_t savedX87 = readX87Control();
    writeMxcsr(kHostileHost.mxcsr);
    writeX87Control(kHostileHost.x87);
    call();
    const std::uint32_t mxcsrAfter = readMxcsr();
    const std::uint16_t x87After = readX87Control();
    writeMxcsr(savedMxcsr);
    writeX87Control(savedX87);
    EXPECT_EQ(mxcsrAfter & ~0x3Fu, kHostileHost.mxcsr & ~0x3Fu);
    EXPECT_EQ(x87After, kHostileHost.x87);
}

#else

using formats::FpControl;
using formats::readFpControl;
using formats::writeFpControl;

// A host's FPU: flush-to-zero, default NaN, rounding toward zero, and the
// invalid-operation and overflow traps enabled (where the core has them: a
// core without traps reads those bits as 0, so the host's state is what
// reads back after writing it).
constexpr FpControl kHostileHost = 0x01000000u | 0x02000000u | 0x00C00000u | 0x0500u;
// FPSCR's status flags (32-bit ARM: exceptions and NZCV) are not the control.
constexpr FpControl kStatusBits = 0xF000009Fu;

template <typename Call> void underHostileFpu(Call&& call) {
    const FpControl saved = readFpControl();
    writeFpControl(kHostileHost | (saved & kStatusBits));
    const FpControl hostile = readFpControl();
    call();
    const FpControl after = readFpControl();
    writeFpControl(saved);
    EXPECT_EQ(after & ~kStatusBits, hostile & ~kStatusBits);
    EXPECT_EQ(hostile & 0x03C00000u, 0x03C00000u); // flush, default NaN, rounding took
}

#endif

class HostFpEnvironment : public HostTest {
  protected:
    template <typename Sample> void expectSameAsUnderDefaults(float strength) {
        Instance instance(entry());
        ModelInstance model;
        instance.setParameter(0, strength);
        instance.setParameter(2, 0.8f);
        model.strength = strength;
        model.dryWet = 0.8f;
        const auto input = awkwardInput<Sample>(2048);
        std::vector<Sample> outL(2048), outR(2048), expL, expR;
        model.process(input.left, input.right, expL, expR);

        Sample* inputs[2] = {const_cast<Sample*>(input.left.data()),
                             const_cast<Sample*>(input.right.data())};
        Sample* outputs[2] = {outL.data(), outR.data()};
        underHostileFpu([&] {
            if constexpr (sizeof(Sample) == sizeof(float))
                instance.effect()->processReplacing(instance.effect(), inputs, outputs, 2048);
            else
                instance.effect()->processDoubleReplacing(instance.effect(), inputs, outputs, 2048);
        });
        for (std::size_t i = 0; i < outL.size(); ++i) {
            ASSERT_TRUE(sameBits(outL[i], expL[i])) << "left " << i;
            ASSERT_TRUE(sameBits(outR[i], expR[i])) << "right " << i;
        }
    }

    template <typename Sample> static bool sameBits(Sample a, Sample b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

template <typename Sample> class HostFpEnvironmentPath : public HostFpEnvironment {};
TYPED_TEST_SUITE(HostFpEnvironmentPath, SampleTypes, SampleTypeNames);

TYPED_TEST(HostFpEnvironmentPath, IgnoresTheHostsFpuState) {
    this->template expectSameAsUnderDefaults<TypeParam>(forPath<TypeParam>(1.0f, 0.7f));
}

TEST_F(HostFpEnvironment, StrengthZeroIgnoresTheHostsFpuState) {
    expectSameAsUnderDefaults<double>(0.0f);
}

// Displays and chunk restores compare and divide floats too, and hosts send
// them from their audio threads, where denormals-are-zero is common. A
// negative subnormal is below zero all the same: it shows its sign and is
// restored as 0.
TEST_F(HostFpEnvironment, DisplayAndRestoreIgnoreTheHostsFpuState) {
    Instance instance(entry());
    const float negativeSubnormal = -std::numeric_limits<float>::denorm_min() * 5;
    instance.setParameter(1, negativeSubnormal);
    std::vector<unsigned char> chunk(12, 0);
    std::memcpy(chunk.data(), &negativeSubnormal, 4);
    char display[9];

    underHostileFpu([&] {
        instance.dispatch(effGetParamDisplay, 1, 0, display);
        instance.restore(chunk);
    });
    EXPECT_EQ(std::string(display, 9), std::string("-0.00000\0", 9));
    const float restored = instance.getParameter(0);
    EXPECT_TRUE(sameBits(restored, 0.0f)) << restored;
}

#endif

} // namespace
} // namespace mellix::test
