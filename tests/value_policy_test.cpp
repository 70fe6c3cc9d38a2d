// One table of hostile values, sent to every format as a restored state and
// as plain parameter values, and read back through each format's own
// parameter read: every format but VST 2.4 must give what the model's policy
// gives (held to the range, a NaN keeping the value before). VST 2.4 keeps
// its own rules: a chunk limited to 0..1 with a NaN passing, and
// setParameter storing what the host sends.
#include "model/state_codec.h"
#include "model/value_policy.h"
#include "support/hosts.h"

#if MELLIX_TEST_LV2
#include "formats/lv2/ports.h"
#include "support/lv2_hosts.h"
#include "support/stereo_render.h"
#endif
#if MELLIX_TEST_WEB
#include "formats/web/mellix_web.h"
#endif

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mellix::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The smallest positive float: if anything on the way flushed subnormals to zero, the bit
// comparison would show it.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();
constexpr float kBelowOne = 0.99999994f; // the float just below 1
constexpr float kAboveOne = 1.00000012f; // the float just above 1
// Its low bits differ from those of kNaN, so a check that knew only one NaN bit pattern would miss
// it.
const float kPayloadNaN = std::bit_cast<float>(0x7FC12345u);

// What each instance holds before the hostile values arrive: not the
// defaults, so that a kept value shows.
constexpr ParameterValues kBefore{0.25f, 0.5f, 0.75f};
// Marks a parameter whose value must stay as it was; heldValues() puts the kBefore value in its
// place.
constexpr std::optional<float> kKeeps = std::nullopt;

struct Hostile {
    const char* name;
    ParameterValues sent;                                  // the 12 bytes, or the values
    std::array<std::optional<float>, kNumParameters> held; // the model's policy
    ParameterValues vst2Chunk;                             // VST 2.4's chunk limit
};

// Each row gives the name, the values sent, the policy's result and the VST 2.4 chunk result.
// "mixed" sends NaN, infinity and -0.0: the policy gives 0.25 (kept), 1.0 and -0.0, the chunk NaN,
// 1.0 and -0.0. Negative zero is not below the range and keeps its sign, whereas -kTiny is below
// it and becomes +0.0. The payload row can expect plain kNaN because expectVst2Values() accepts
// any NaN for a NaN.
const Hostile kHostile[] = {
    {"ordinary", {0.125f, 0.5f, 0.875f}, {0.125f, 0.5f, 0.875f}, {0.125f, 0.5f, 0.875f}},
    {"range ends", {0.0f, 1.0f, kBelowOne}, {0.0f, 1.0f, kBelowOne}, {0.0f, 1.0f, kBelowOne}},
    {"NaN first", {kNaN, 0.3f, 0.6f}, {kKeeps, 0.3f, 0.6f}, {kNaN, 0.3f, 0.6f}},
    {"negative NaN second", {0.3f, -kNaN, 0.6f}, {0.3f, kKeeps, 0.6f}, {0.3f, -kNaN, 0.6f}},
    {"payload NaN third", {0.3f, 0.6f, kPayloadNaN}, {0.3f, 0.6f, kKeeps}, {0.3f, 0.6f, kNaN}},
    {"all NaN", {kNaN, kNaN, kNaN}, {kKeeps, kKeeps, kKeeps}, {kNaN, kNaN, kNaN}},
    {"infinities", {kInf, -kInf, kInf}, {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}},
    {"negative infinity first", {-kInf, kInf, -kInf}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {"negative", {-0.5f, -1e-30f, -1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {"above one", {1.5f, kAboveOne, 2.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
    {"subnormals", {kTiny, -kTiny, 1e-40f}, {kTiny, 0.0f, 1e-40f}, {kTiny, 0.0f, 1e-40f}},
    {"negative zero", {-0.0f, 0.0f, -0.0f}, {-0.0f, 0.0f, -0.0f}, {-0.0f, 0.0f, -0.0f}},
    {"huge", {FLT_MAX, 1e30f, -FLT_MAX}, {1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}},
    {"mixed", {kNaN, kInf, -0.0f}, {kKeeps, 1.0f, -0.0f}, {kNaN, 1.0f, -0.0f}},
};

// Turns a row into the full set of values to expect after kBefore and then the row were sent: "NaN
// first" gives 0.25, 0.3 and 0.6. The result never holds a NaN, which valuesOfState() relies on.
ParameterValues heldValues(const Hostile& c) {
    ParameterValues values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = c.held[i].value_or(kBefore[i]);
    return values;
}

// Goes through the model's own encoder, so the byte layout is not spelled out a second time here.
std::vector<unsigned char> bytesOf(const ParameterValues& values) {
    const StateChunk chunk = encodeState(values);
    return {chunk.begin(), chunk.end()};
}

// A state that can't be read becomes three NaNs. No expected set from heldValues() contains one,
// so the comparison then fails instead of passing by chance.
ParameterValues valuesOfState(const std::vector<unsigned char>& bytes) {
    return storedValues(bytes.data(), bytes.size()).value_or(ParameterValues{kNaN, kNaN, kNaN});
}

// Hexadecimal floats show the exact value; with six decimals, kBelowOne and 1.0 would both print
// as 1.000000.
std::string shown(double value) {
    if (std::isnan(value))
        return "NaN";
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// Bit for bit: -0.0 is not 0.0, and a kept value is exactly the one before.
void expectValues(const std::vector<double>& actual, const ParameterValues& expected) {
    // A size mismatch must end the helper here, or the loop would index past the shorter list. The
    // assertion returns from this helper only, not from the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual[i]),
                  std::bit_cast<std::uint64_t>(static_cast<double>(expected[i])))
            << "parameter " << i << ": " << shown(actual[i]) << ", expected " << shown(expected[i]);
}

void expectValues(const ParameterValues& actual, const ParameterValues& expected) {
    // Widening keeps different floats different and keeps the sign of zero, so nothing is lost by
    // sharing the double version.
    expectValues(std::vector<double>(actual.begin(), actual.end()), expected);
}

// VST 2.4 lets a NaN through: any NaN matches a NaN; every other value bit for bit.
void expectVst2Values(const ParameterValues& actual, const ParameterValues& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The branch depends on the expected value alone, so a NaN that turns up where a number is
        // expected still fails in the bit comparison.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << "parameter " << i << ": " << shown(actual[i]);
        else
            EXPECT_EQ(std::bit_cast<std::uint32_t>(actual[i]),
                      std::bit_cast<std::uint32_t>(expected[i]))
                << "parameter " << i << ": " << shown(actual[i]) << ", expected "
                << shown(expected[i]);
    }
}

// Checks the table against the model itself, both through a whole restored state and one parameter
// at a time, so the format tests below measure against expectations the model meets.
TEST(HostileValues, ModelRestoreState) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        const auto bytes = bytesOf(c.sent);
        const auto restored = restoreState(bytes.data(), bytes.size(), kBefore);
        ASSERT_TRUE(restored);
        expectValues(*restored, heldValues(c));
        for (std::int32_t i = 0; i < kNumParameters; ++i) {
            const auto held = heldToRange(i, c.sent[static_cast<std::size_t>(i)]);
            // This compares by value, so -0.0 equals 0.0 here; the sign of zero is covered by
            // expectValues() above.
            EXPECT_EQ(held.value_or(kBefore[static_cast<std::size_t>(i)]),
                      heldValues(c)[static_cast<std::size_t>(i)]);
        }
    }
}

class ClapHostile : public ::testing::Test {
  protected:
    // A failed assertion in SetUp() keeps the test body from running, so the tests can use the
    // module without checking it again.
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }
    ClapModule module{clapPluginPath()};
    ClapTestHost host;
};

TEST_F(ClapHostile, StateLoad) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        ClapInstance fx(module, host);
        ASSERT_TRUE(fx);
        // The first load gives a NaN in the second one something other than the defaults to keep.
        // Each row also gets a new instance, so no value carries over from the row before.
        ASSERT_TRUE(fx.load(bytesOf(kBefore)));
        ASSERT_TRUE(fx.load(bytesOf(c.sent)));
        expectValues(fx.values(), heldValues(c));
    }
}

TEST_F(ClapHostile, ValueEvents) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        ClapInstance fx(module, host);
        ASSERT_TRUE(fx);
        ASSERT_TRUE(fx.load(bytesOf(kBefore)));
        // The starting values come from a state, but the hostile ones arrive as events through a
        // flush, so this covers a different way in from StateLoad.
        EventList events;
        for (std::uint32_t id = 0; id < kNumParameters; ++id)
            events.value(0, id, c.sent[id]);
        fx.flush(events);
        expectValues(fx.values(), heldValues(c));
    }
}

class Vst3Hostile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }
    vst3::Vst3Module module{vst3::vst3PluginPath()};

    // Keeps the controller's doubles as they are, so expectValues() also sees a difference smaller
    // than a float could hold.
    static std::vector<double> controllerValues(const vst3::Vst3Instance& plugin) {
        std::vector<double> values;
        for (vst3::ParamID id = 0; id < kNumParameters; ++id)
            values.push_back(plugin.controller->getParamNormalized(id));
        return values;
    }
    static vst3::tresult setComponentState(const vst3::Vst3Instance& plugin,
                                           std::vector<unsigned char> bytes) {
        // The stream lives on this stack frame, so it is there only for the length of the call.
        vst3::MemoryStream stream(std::move(bytes));
        return plugin.controller->setComponentState(&stream);
    }
};

// The component's values (saved again) and what its controller shows.
TEST_F(Vst3Hostile, ComponentSetState) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        vst3::Vst3Instance plugin(module);
        ASSERT_TRUE(plugin);
        ASSERT_EQ(plugin.restore(bytesOf(kBefore)), vst3::kResultOk);
        ASSERT_EQ(plugin.restore(bytesOf(c.sent)), vst3::kResultOk);
        // One restore has to show on both sides: in the state the component saves and in the
        // values the controller reports.
        expectValues(valuesOfState(plugin.state()), heldValues(c));
        expectValues(controllerValues(plugin), heldValues(c));
    }
}

// A host hands the component's state to the controller too.
TEST_F(Vst3Hostile, ControllerSetComponentState) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        vst3::Vst3Instance plugin(module);
        ASSERT_TRUE(plugin);
        ASSERT_EQ(setComponentState(plugin, bytesOf(kBefore)), vst3::kResultOk);
        ASSERT_EQ(setComponentState(plugin, bytesOf(c.sent)), vst3::kResultOk);
        expectValues(controllerValues(plugin), heldValues(c));
    }
}

TEST_F(Vst3Hostile, ParameterQueues) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        vst3::Vst3Instance plugin(module);
        ASSERT_TRUE(plugin);
        ASSERT_EQ(plugin.restore(bytesOf(kBefore)), vst3::kResultOk);
        vst3::ParamChanges changes;
        // The floats are widened to the queue's double exactly, and all points sit at offset 0.
        // The result is read from the saved state, so it shows what the component stored, not what
        // the controller displays.
        for (vst3::ParamID id = 0; id < kNumParameters; ++id)
            changes.add(id, 0, c.sent[id]);
        ASSERT_EQ(plugin.flush(&changes), vst3::kResultOk);
        expectValues(valuesOfState(plugin.state()), heldValues(c));
    }
}

#if MELLIX_TEST_LV2
// LV2 has control ports and no state of its own, and no parameter read: the
// values show in the audio, compared with VST 2.4 storing the held values.
TEST(Lv2Hostile, ControlPorts) {
    Vst2Module vst(pluginPath());
    Lv2Module lv2{lv2ModulePath()};
    ASSERT_TRUE(vst.loaded()) << vst.error();
    ASSERT_TRUE(lv2.loaded()) << lv2.error();
    // The 1024 frames cover the two blocks of 512 below. The first block puts kBefore on the
    // ports, so a NaN in the second has a value to fall back on.
    const Stereo<float> input = testSignal(1024, 99);
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        const ParameterValues held = heldValues(c);
        const std::vector<Block> sent{{512, kBefore[0], kBefore[1], kBefore[2]},
                                      {512, c.sent[0], c.sent[1], c.sent[2]}};
        const std::vector<Block> expected{{512, kBefore[0], kBefore[1], kBefore[2]},
                                          {512, held[0], held[1], held[2]}};
        // For "NaN first", LV2 gets a NaN on its first port in the second block while VST 2.4 is
        // given 0.25, and the two outputs must agree bit for bit.
        EXPECT_EQ(bitDifference(renderVst(vst, 44100.0f, input, expected),
                                renderLv2(lv2, 44100.0, input, sent)),
                  "");
    }
}
#endif

#if MELLIX_TEST_WEB
// The browser build's C API, compiled natively.
struct WebInstance {
    WebInstance() : instance(mellix_create()) {}
    ~WebInstance() { mellix_destroy(instance); }
    // The destructor destroys the instance, so a copy would destroy it a second time.
    WebInstance(const WebInstance&) = delete;
    WebInstance& operator=(const WebInstance&) = delete;

    void load(const ParameterValues& values) {
        // The state travels through a buffer that belongs to the instance: the bytes have to be in
        // place before mellix_load_state() is called.
        std::memcpy(mellix_state(instance), encodeState(values).data(), kChunkSize);
        ASSERT_EQ(mellix_load_state(instance), 1);
    }
    void process(const ParameterValues& values) {
        // Here the values come with every processing call. The tests read back only the values, so
        // the audio itself doesn't matter.
        ASSERT_EQ(mellix_process(instance, 64, 44100.0f, values[0], values[1], values[2]), 64);
    }
    ParameterValues values() const {
        ParameterValues read{};
        for (std::int32_t i = 0; i < kNumParameters; ++i)
            read[static_cast<std::size_t>(i)] = mellix_parameter(instance, i);
        return read;
    }
    MellixWebInstance* instance;
};

TEST(WebHostile, LoadState) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        WebInstance web;
        ASSERT_NE(web.instance, nullptr);
        web.load(kBefore);
        web.load(c.sent);
        expectValues(web.values(), heldValues(c));
        // The buffer still holds the bytes that load() wrote, so the save has to come first;
        // without it, the next check would read back what was sent.
        ASSERT_EQ(mellix_save_state(web.instance), 12);
        expectValues(storedValues(mellix_state(web.instance), kChunkSize).value(), heldValues(c));
    }
}

TEST(WebHostile, ProcessValues) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        WebInstance web;
        ASSERT_NE(web.instance, nullptr);
        web.process(kBefore);
        web.process(c.sent);
        expectValues(web.values(), heldValues(c));
    }
}
#endif

class Vst2Hostile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(library.loaded()) << library.error(); }
    Vst2Module library{pluginPath()};

    static ParameterValues values(const Instance& fx) {
        return {fx.getParameter(0), fx.getParameter(1), fx.getParameter(2)};
    }
};

TEST_F(Vst2Hostile, ChunkKeepsItsOwnLimit) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        Instance fx(library.entry());
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx.restore(bytesOf(kBefore)), 0);
        // After kBefore, a NaN that was wrongly kept out would read as a number such as 0.25, and
        // expectVst2Values() would fail.
        EXPECT_EQ(fx.restore(bytesOf(c.sent)), 0);
        expectVst2Values(values(fx), c.vst2Chunk);
    }
}

TEST_F(Vst2Hostile, SetParameterStoresWhatItIsSent) {
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        Instance fx(library.entry());
        ASSERT_TRUE(fx);
        // No starting values are needed, since every parameter is overwritten and nothing may be
        // kept: 1.5 has to read back as 1.5, not as 1.0.
        for (VstInt32 i = 0; i < kNumParameters; ++i)
            fx.setParameter(i, c.sent[static_cast<std::size_t>(i)]);
        const ParameterValues read = values(fx);
        for (std::size_t i = 0; i < read.size(); ++i)
            if (!std::isnan(c.sent[i])) // a NaN's payload may not survive a float return
                EXPECT_EQ(std::bit_cast<std::uint32_t>(read[i]),
                          std::bit_cast<std::uint32_t>(c.sent[i]));
            else
                EXPECT_TRUE(std::isnan(read[i]));
    }
}

} // namespace
} // namespace mellix::test
