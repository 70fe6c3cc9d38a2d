// State through the loaded Mellix.clap: the model's 12-byte state,
// through streams that move any number of bytes per call, and streams that
// end or fail early changing nothing.
#include "support/clap_fixture.h"

#include "abi/bytes/byte_order.h"

#include <cmath>
#include <cstring>
#include <random>

namespace mellix::test {
namespace {

using ClapState = ClapTest;
using Bytes = std::vector<unsigned char>;

Bytes chunkOf(float a, float b, float c) {
    Bytes bytes(12);
    const float values[] = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i)
        abi::storeLittleEndianFloat(values[i], bytes.data() + 4 * i);
    return bytes;
}

std::vector<double> widened(float a, float b, float c) {
    return {a, b, c};
}

TEST_F(ClapState, SavesTheVst2Chunk) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx.save(), (Bytes{0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}));
    fx.flush(EventList().value(0, 0, 0.3).value(0, 1, 0.7).value(0, 2, 0.55));
    Vst2Module vstLibrary(pluginPath());
    Instance vst(vstLibrary.entry());
    ASSERT_TRUE(vst);
    vst.setParameter(0, 0.3f);
    vst.setParameter(1, 0.7f);
    vst.setParameter(2, 0.55f);
    EXPECT_EQ(fx.save(), vst.chunk());
}

// A preset moves between the formats both ways.
TEST_F(ClapState, Vst2ChunksLoadAndClapStatesRestoreInVst2) {
    Vst2Module vstLibrary(pluginPath());
    Instance vst(vstLibrary.entry());
    ClapInstance fx(module, host);
    ASSERT_TRUE(vst && fx);
    vst.setParameter(0, 0.25f);
    vst.setParameter(1, 0.5f);
    vst.setParameter(2, 0.75f);
    ASSERT_TRUE(fx.load(vst.chunk()));
    EXPECT_EQ(fx.values(), widened(0.25f, 0.5f, 0.75f));

    fx.flush(EventList().value(0, 0, 0.9));
    Instance other(vstLibrary.entry());
    other.restore(fx.save());
    EXPECT_EQ(other.getParameter(0), 0.9f);
    EXPECT_EQ(other.getParameter(1), 0.5f);
}

// Random values saved and loaded into a new instance through streams of
// every shape: the same values, and the new instance saves the same bytes.
TEST_F(ClapState, RandomStatesSurviveAnyStreamShape) {
    TestRng rng(21);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const struct {
        std::uint64_t writes, reads;
    } shapes[] = {{UINT64_MAX, UINT64_MAX}, {23, 17}, {1, 1}, {5, 7}, {12, 11}};
    for (const auto& shape : shapes)
        for (int round = 0; round < 20; ++round) {
            ClapInstance from(module, host);
            ClapInstance to(module, host);
            ASSERT_TRUE(from && to);
            from.flush(
                EventList().value(0, 0, unit(rng)).value(0, 1, unit(rng)).value(0, 2, unit(rng)));
            const Bytes saved = from.save(shape.writes);
            ASSERT_EQ(saved.size(), 12u);
            ASSERT_TRUE(to.load(saved, shape.reads));
            EXPECT_EQ(to.values(), from.values());
            EXPECT_EQ(to.save(shape.writes), saved);
        }
}

// Ends before the twelfth byte: refused, nothing changed, no rescan asked.
TEST_F(ClapState, ShortOrFailingStreamsChangeNothing) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    fx.flush(EventList().value(0, 0, 0.4));
    const Bytes full = chunkOf(0.9f, 0.1f, 0.2f);
    for (std::size_t size = 0; size < 12; ++size) {
        for (const std::uint64_t perCall : {UINT64_MAX, std::uint64_t{1}, std::uint64_t{5}}) {
            EXPECT_FALSE(
                fx.load(Bytes(full.begin(), full.begin() + static_cast<long>(size)), perCall))
                << size << " bytes";
            EXPECT_EQ(fx.values(), widened(0.4f, 1.0f, 1.0f));
        }
    }
    for (std::int64_t errorAt : {0, 4, 9}) { // reads of 3 start at 0, 3, 6 and 9
        InStream in(full, 3);
        in.errorAt = errorAt;
        EXPECT_FALSE(fx.state->load(fx.plugin, in.stream()));
        EXPECT_EQ(fx.values(), widened(0.4f, 1.0f, 1.0f));
    }
    EXPECT_FALSE(fx.state->load(fx.plugin, nullptr));
    EXPECT_EQ(host.log.rescans, 0);
}

// Only 12 bytes are read; what follows is left in the stream.
TEST_F(ClapState, ReadsNoMoreThanTwelveBytes) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    TestRng rng(1);
    Bytes big = chunkOf(0.125f, 0.25f, 0.5f);
    big.resize(1 << 20);
    for (std::size_t i = 12; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(rng());
    InStream in(big, 7);
    EXPECT_TRUE(fx.state->load(fx.plugin, in.stream()));
    EXPECT_EQ(in.position, 12u);
    EXPECT_EQ(fx.values(), widened(0.125f, 0.25f, 0.5f));
}

// 1 MiB of random bytes: the first 12 decide, held to the range; nothing
// crashes and every value stays within 0..1.
TEST_F(ClapState, RandomBytesGiveValuesInRange) {
    TestRng rng(2);
    for (int round = 0; round < 50; ++round) {
        ClapInstance fx(module, host);
        ASSERT_TRUE(fx);
        Bytes noise(round == 0 ? (1u << 20) : 12);
        for (auto& b : noise)
            b = static_cast<unsigned char>(rng());
        EXPECT_TRUE(fx.load(noise, 1 + rng() % 32));
        for (const double v : fx.values()) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    }
}

TEST_F(ClapState, LoadHoldsToTheRangeAndKeepsValuesForNaN) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    fx.flush(EventList().value(0, 2, 0.3));
    ASSERT_TRUE(fx.load(chunkOf(-0.5f, 1.5f, std::nanf(""))));
    EXPECT_EQ(fx.values(), widened(0.0f, 1.0f, 0.3f));
    ASSERT_TRUE(fx.load(chunkOf(INFINITY, -INFINITY, -0.0f)));
    const std::vector<double> v = fx.values();
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_TRUE(std::signbit(v[2]));
}

// A load that changes values asks the host to rescan them; one that changes
// nothing does not, and a host without the extension is never asked.
TEST_F(ClapState, ChangedValuesAskTheHostToRescan) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx.load(fx.save()));
    EXPECT_EQ(host.log.rescans, 0);
    ASSERT_TRUE(fx.load(chunkOf(0.5f, 1.0f, 1.0f)));
    EXPECT_EQ(host.log.rescans, 1);
    EXPECT_EQ(host.log.rescanFlags, CLAP_PARAM_RESCAN_VALUES);

    ClapTestHost bare(false);
    ClapInstance quiet(module, bare);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet.load(chunkOf(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(bare.log.otherCalls, 0);
}

// A stream that takes nothing, or fails, ends the save with false after a
// bounded number of calls.
TEST_F(ClapState, SaveStopsOnStreamsThatTakeNothing) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    for (const std::int64_t answer : {0, -1}) {
        OutStream out;
        out.failWith = answer;
        EXPECT_FALSE(fx.state->save(fx.plugin, out.stream()));
        EXPECT_EQ(out.calls, 1);
    }
    EXPECT_FALSE(fx.state->save(fx.plugin, nullptr));
}

} // namespace
} // namespace mellix::test
