// Parameters and the state chunk through the record.
#include "support/host_fixture.h"
#include "support/model_instance.h"

#include "abi/bytes/byte_order.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace mellix::test {
namespace {

// Checks how the three parameters are set, read, saved as a state chunk and restored through the
// record. A chunk is 12 bytes: three little-endian floats in parameter order, built here
// independently of the plug-in so that its output can be compared byte for byte. Two rules run
// through the tests: setting a parameter directly stores the value as it is, while restoring a
// chunk limits it to 0 to 1. Each test starts from a fresh instance made by the fixture, and some
// restore into a second one to show that the chunk alone carries the values.
std::vector<unsigned char> chunkOf(float a, float b, float c) {
    std::vector<unsigned char> bytes(12);
    const float values[] = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i)
        abi::storeLittleEndianFloat(values[i], bytes.data() + 4 * i);
    return bytes;
}

// Comparing floats with == would fail for a NaN against itself and would take -0.0 for 0.0. As
// bits, the zeros differ (0x80000000 and 0x00000000) and a NaN matches itself if its payload was
// kept.
std::uint32_t bitsOf(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Gives each test one live instance. A fatal failure in SetUp makes GoogleTest skip the test body,
// so the tests can dereference the pointer without checking it.
class HostState : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        instance = std::make_unique<Instance>(entry());
        ASSERT_TRUE(*instance);
    }
    // A member of the derived class is destroyed before the members of its base, so the instance
    // goes before whatever HostTest itself holds.
    std::unique_ptr<Instance> instance;
};

TEST_F(HostState, DefaultsAndOutOfRangeIndexes) {
    EXPECT_EQ(instance->getParameter(0), 0.0f);
    EXPECT_EQ(instance->getParameter(1), 1.0f);
    EXPECT_EQ(instance->getParameter(2), 1.0f);
    // The first index past the end, a negative one and the largest: a check of the upper bound
    // alone would let -1 through.
    for (VstInt32 index : {3, -1, std::numeric_limits<VstInt32>::max()}) {
        instance->setParameter(index, 0.25f); // ignored
        EXPECT_EQ(instance->getParameter(index), 0.0f);
    }
    // Shows that the ignored writes did not land in a neighbouring field either.
    EXPECT_EQ(instance->chunk(), chunkOf(0.0f, 1.0f, 1.0f));
}

// The list holds values outside 0 to 1, a negative zero, a subnormal, infinities and a NaN with a
// payload. Limiting, flushing or normalising on the way in or out would change the bits of at
// least one of them.
TEST_F(HostState, ParameterValuesAreStoredBitForBit) {
    const float values[] = {0.7f,
                            -0.25f,
                            1.5f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::bit_cast<float>(0x7FC01234u)};
    for (VstInt32 index = 0; index < 3; ++index) {
        for (float value : values) {
            instance->setParameter(index, value);
            EXPECT_EQ(bitsOf(instance->getParameter(index)), bitsOf(value)) << index;
        }
    }
}

TEST_F(HostState, DefaultChunkBytes) {
    // Strength 0.0 is four zero bytes. Each 1.0 is 0x3F800000, stored lowest byte first as 00 00
    // 80 3F.
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F};
    // Index 1 asks for the preset and 0 for the bank; both must give the same 12 bytes.
    for (bool preset : {false, true}) {
        void* data = nullptr;
        EXPECT_EQ(instance->dispatch(effGetChunk, preset ? 1 : 0, 0, &data), 12);
        ASSERT_NE(data, nullptr);
        const auto* bytes = static_cast<unsigned char*>(data);
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 12), expected);
    }
}

TEST_F(HostState, RestoredValuesAreLimitedToTheUnitRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in[3];
        float stored[3];
    };
    // Infinities go to the nearer end of the range, but -0.0 and NaN come back unchanged. Neither
    // is below 0 or above 1 in a comparison, so rewriting the limit in a form that replaces them
    // would break these cases.
    const Case cases[] = {
        {{0.25f, 0.5f, 0.75f}, {0.25f, 0.5f, 0.75f}},
        {{-0.5f, 1.5f, 0.3f}, {0.0f, 1.0f, 0.3f}},
        {{inf, -inf, -0.0f}, {1.0f, 0.0f, -0.0f}},
        {{nan, 1.0f, 0.0f}, {nan, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        for (bool preset : {false, true}) {
            EXPECT_EQ(instance->restore(chunkOf(c.in[0], c.in[1], c.in[2]), preset), 0);
            for (VstInt32 i = 0; i < 3; ++i)
                EXPECT_EQ(bitsOf(instance->getParameter(i)), bitsOf(c.stored[i]))
                    << "field " << i << " from " << c.in[i];
            // Saving again must give the limited values, not the bytes that were restored.
            EXPECT_EQ(instance->chunk(preset), chunkOf(c.stored[0], c.stored[1], c.stored[2]));
        }
    }
}

// The value 2.0 is 0x40000000, so the saved field reads 00 00 00 40. The limit applies when
// another instance restores it, which then holds 1.0.
TEST_F(HostState, UnlimitedValueIsSavedAsIsAndLimitedOnRestore) {
    instance->setParameter(0, 2.0f);
    const std::vector<unsigned char> saved = instance->chunk();
    EXPECT_EQ(std::vector<unsigned char>(saved.begin(), saved.begin() + 4),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x40}));
    Instance other(entry());
    other.restore(saved);
    EXPECT_EQ(other.getParameter(0), 1.0f);
}

TEST_F(HostState, ShortMissingOrLongBlocks) {
    instance->restore(chunkOf(0.25f, 0.5f, 0.75f));
    // Declared shorter than 12 bytes, or no block: nothing changes.
    std::vector<unsigned char> shortBlock = chunkOf(1.0f, 0.0f, 0.0f);
    // The buffer really holds 12 bytes, so the declared size alone is on trial. Its fields all
    // differ from the held ones, so a partial restore would show: a size of 4 taken at face value
    // would turn the first field into 1.0. A size of -12 must not pass as a huge unsigned number.
    for (VstIntPtr size : {VstIntPtr{0}, VstIntPtr{4}, VstIntPtr{11}, VstIntPtr{-12}})
        EXPECT_EQ(instance->dispatch(effSetChunk, 0, size, shortBlock.data()), 0);
    EXPECT_EQ(instance->dispatch(effSetChunk, 0, 12, nullptr), 0);
    EXPECT_EQ(instance->chunk(), chunkOf(0.25f, 0.5f, 0.75f));
    // Longer blocks: the first 12 bytes count.
    std::vector<unsigned char> longBlock = chunkOf(0.125f, 0.375f, 0.625f);
    // The filler bytes read as NaN when taken as floats, so a restore that used the tail of the
    // block would be noticed.
    longBlock.resize(64, 0xFF);
    EXPECT_EQ(instance->restore(longBlock), 0);
    EXPECT_EQ(instance->chunk(), chunkOf(0.125f, 0.375f, 0.625f));
    // With nowhere to put the block's address, the save answers 0 instead of a size.
    EXPECT_EQ(instance->dispatch(effGetChunk, 0, 0, nullptr), 0);
}

// Compared with the reference model: needs a fresh process.
TEST_F(HostState, RestoreChangesNothingButTheParameters) {
    char name[] = "Kept";
    instance->dispatch(effSetProgramName, 0, 0, name);
    instance->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance->setParameter(0, 1.0f);
    ModelInstance model;
    // The model has to mirror the rate and strength set on the instance, or the outputs would
    // differ for reasons unrelated to the restore.
    model.sampleRate = 48000.0f;
    model.strength = 1.0f;
    std::vector<float> inL(256), inR(256), outL, outR, modelL, modelR;
    for (std::size_t i = 0; i < inL.size(); ++i) {
        inL[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        inR[i] = static_cast<float>(std::cos(0.11 * static_cast<double>(i)));
    }
    // One block would prove nothing, as the first restore comes after it. Blocks 1 and 2 match the
    // model only if the restore before them left the running state alone.
    for (int block = 0; block < 3; ++block) {
        instance->process(inL, inR, outL, outR);
        model.process(inL, inR, modelL, modelR);
        EXPECT_EQ(outL, modelL) << "block " << block;
        EXPECT_EQ(outR, modelR) << "block " << block;
        // Restoring the values already held leaves chains and dither alone.
        instance->restore(chunkOf(1.0f, 1.0f, 1.0f));
    }
    EXPECT_EQ(instance->text(effGetProgramName), "Kept");
}

// All three values lie within 0 to 1, so the limit on restore has nothing to change and the bytes
// must survive the round trip.
TEST_F(HostState, SaveRestoreSaveIsByteIdentical) {
    instance->setParameter(0, 0.3f);
    instance->setParameter(1, 0.8f);
    instance->setParameter(2, 0.6f);
    const std::vector<unsigned char> first = instance->chunk();
    Instance other(entry());
    other.restore(first);
    EXPECT_EQ(other.chunk(), first);
    // The block stays valid and unchanged until the next save on that instance.
    void* data = nullptr;
    instance->dispatch(effGetChunk, 0, 0, &data);
    const std::vector<unsigned char> held(static_cast<unsigned char*>(data),
                                          static_cast<unsigned char*>(data) + 12);
    // Neither a parameter change on this instance nor a save on the other may alter the block
    // already handed out. The first would show a block that follows the live values, the second a
    // buffer shared between instances.
    instance->setParameter(0, 0.9f);
    other.chunk();
    EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char*>(data),
                                         static_cast<unsigned char*>(data) + 12),
              held);
}

} // namespace
} // namespace mellix::test
