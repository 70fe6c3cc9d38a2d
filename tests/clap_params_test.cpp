// Parameter texts and flush through the loaded Mellix.clap: the model's
// musical display, its parse back, and events applied without audio
// exactly as process applies them.
#include "support/clap_fixture.h"
#include "support/test_signals.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

namespace mellix::test {
namespace {

using ClapParams = ClapTest;

// The model's musical texts, values held to the range first; a NaN has
// none, so the call fails.
TEST_F(ClapParams, ValueTextIsTheMusicalDisplay) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    // Edge values sit beside plain ones. A gain of 0.72 is 20 * log10(0.72) = -2.85, shown as -2.9
    // dB, and 5e-324 is too small for a float, so it must read like zero.
    const struct {
        clap_id id;
        double value;
        const char* text;
    } cases[] = {
        {0, 0.0, "0 %"},        {0, 0.7, "70 %"},          {0, 1.0, "100 %"},
        {0, 1.5, "100 %"},      {0, -1e300, "0 %"},        {1, 1.0, "0.0 dB"},
        {1, 0.5, "-6.0 dB"},    {1, 0.72, "-2.9 dB"},      {1, 0.0, "-inf dB"},
        {1, 5e-324, "-inf dB"}, {1, INFINITY, "0.0 dB"},   {2, 0.5, "50 % wet"},
        {2, 1.0, "100 % wet"},  {2, -INFINITY, "0 % wet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx.text(c.id, c.value), c.text) << "id " << c.id << " value " << c.value;
    char buffer[16] = "untouched";
    for (clap_id id = 0; id < 3; ++id)
        EXPECT_FALSE(fx.params->value_to_text(fx.plugin, id, std::nan(""), buffer, sizeof buffer));
    // Ids 0 to 2 exist, so 3 is the first unknown one.
    EXPECT_FALSE(fx.params->value_to_text(fx.plugin, 3, 0.5, buffer, sizeof buffer));
}

TEST_F(ClapParams, TextParsesBackToTheSameText) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    TestRng rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (clap_id id = 0; id < 3; ++id)
        for (int i = 0; i < 500; ++i) {
            // The first three rounds pin both ends of the range and 0.7; the rest are random.
            const double v = i < 3 ? (i == 0 ? 0.0 : i == 1 ? 1.0 : 0.7) : unit(rng);
            const std::string shown = fx.text(id, v);
            const std::optional<double> parsed = fx.parse(id, shown.c_str());
            ASSERT_TRUE(parsed) << shown;
            // Texts are compared, not values, because the display rounds: 0.704 shows as "70 %",
            // which parses to about 0.7 and shows as "70 %" again.
            EXPECT_EQ(fx.text(id, *parsed), shown) << "id " << id << " value " << v;
            EXPECT_GE(*parsed, 0.0);
            EXPECT_LE(*parsed, 1.0);
        }
}

TEST_F(ClapParams, TextToValueRefusesGarbageAndHoldsToTheRange) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    // Each text must fail for every id, including numbers with trailing letters, a decimal comma,
    // a number too large for a double and two units at once.
    for (clap_id id = 0; id < 3; ++id)
        for (const char* garbage : {"", " ", "abc", "0.5x", "x0.5", "Huge!", "nan", "inf", "1e400",
                                    "--1", "0,5", "50 % dB"})
            EXPECT_FALSE(fx.parse(id, garbage)) << "id " << id << " \"" << garbage << '"';
    // Minus infinity and the dB unit belong to id 1 alone, so the percent parameter refuses both.
    EXPECT_FALSE(fx.parse(0, "-inf"));
    EXPECT_FALSE(fx.parse(0, "-6 dB"));
    EXPECT_EQ(fx.parse(0, " 50 "), 0.5);
    // The parsed value has float precision, so the expected one is narrowed and widened too; the
    // double 0.7 would not compare equal.
    EXPECT_EQ(fx.parse(0, "70 %"), static_cast<double>(0.7f));
    // -6 dB is 10^(-6/20) = 10^-0.3, about 0.501 and not 0.5.
    EXPECT_EQ(fx.parse(1, "-6 dB"), static_cast<double>(static_cast<float>(std::pow(10.0, -0.3))));
    EXPECT_EQ(fx.parse(1, "-inf"), 0.0);
    // +6 dB would be a gain of about 2, so it is held to 1.
    EXPECT_EQ(fx.parse(1, "+6"), 1.0);
    EXPECT_EQ(fx.parse(2, "50 % wet"), 0.5);
    EXPECT_EQ(fx.parse(2, "150"), 1.0);
    EXPECT_EQ(fx.parse(2, "-3"), 0.0);
    // Serves as a marker: the refused calls below must leave it at 0.25.
    double v = 0.25;
    EXPECT_FALSE(fx.params->text_to_value(fx.plugin, 3, "0.5", &v));
    EXPECT_FALSE(fx.params->text_to_value(fx.plugin, 0, nullptr, &v));
    EXPECT_FALSE(fx.params->text_to_value(fx.plugin, 0, "0.5", nullptr));
    EXPECT_EQ(v, 0.25);
}

// A tiny buffer gets the text's start and its terminator, nothing more.
TEST_F(ClapParams, ValueTextKeepsToTheCapacity) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    // The capacity counts the terminator: 4 bytes hold "50 " and its end, and 5 are the fewest
    // that hold all of "50 %".
    const struct {
        std::uint32_t capacity;
        const char* text;
    } cases[] = {{1, ""}, {2, "5"}, {4, "50 "}, {5, "50 %"}, {64, "50 %"}};
    for (const auto& c : cases) {
        char buffer[80];
        // The filler makes a write past the capacity visible. With 80 bytes, even the case of 64
        // leaves 16 to check.
        std::memset(buffer, 'x', sizeof buffer);
        ASSERT_TRUE(fx.params->value_to_text(fx.plugin, 0, 0.5, buffer, c.capacity));
        EXPECT_STREQ(buffer, c.text);
        for (std::size_t i = c.capacity; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'x') << "capacity " << c.capacity << ", byte " << i;
    }
    // With a capacity of 0 there is no room even for the terminator, so the call must fail without
    // touching the buffer.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(fx.params->value_to_text(fx.plugin, 0, 0.5, buffer, 0));
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_FALSE(fx.params->value_to_text(fx.plugin, 0, 0.5, nullptr, 16));
    EXPECT_FALSE(fx.params->value_to_text(fx.plugin, 7, 0.5, buffer, 4));
}

// The same random events, once through flush (inactive, and active but not
// processing) and once inside process blocks: the same values, cookies or not.
TEST_F(ClapParams, FlushGivesTheValuesProcessGives) {
    TestRng rng(9);
    // About half the values fall outside 0 to 1, so holding to the range is compared as well.
    std::uniform_real_distribution<double> unit(-0.5, 1.5);
    int dummy = 0;
    void* cookies[] = {nullptr, &dummy};
    std::vector<EventList> lists(20);
    // The loop limit is drawn anew on each pass, so a list gets from one to six events.
    for (EventList& list : lists)
        for (int i = 0; i < 1 + static_cast<int>(rng() % 6); ++i) {
            const double v = rng() % 10 == 0 ? std::nan("") : unit(rng);
            // Times run to 299 although a block has 256 frames, and ids run to 3, which is
            // unknown. Both instances receive the same finished list, so the order in which these
            // random arguments are drawn does not matter.
            list.value(static_cast<std::uint32_t>(rng() % 300), rng() % 4, v, cookies[rng() % 2]);
        }

    ClapInstance flushed(module, host);
    ClapInstance processed(module, host);
    ASSERT_TRUE(flushed && processed);
    ASSERT_TRUE(processed.start(44100.0, 256));
    const std::vector<float> in(256, 0.1f);
    std::vector<float> outL, outR;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // From list 10 on the flushed instance is active, but start_processing is not called on
        // it.
        if (i == lists.size() / 2) {
            ASSERT_TRUE(flushed.plugin->activate(flushed.plugin, 44100.0, 1, 256));
        }
        flushed.flush(lists[i]);
        ASSERT_EQ(processed.process(in, in, outL, outR, &lists[i]), CLAP_PROCESS_CONTINUE);
        // Values carry over from list to list, so checking after each one shows which list first
        // made them differ.
        EXPECT_EQ(flushed.values(), processed.values()) << "after list " << i;
    }
    flushed.plugin->deactivate(flushed.plugin);
}

// Values flushed while inactive are those the first block runs with.
TEST_F(ClapParams, FlushedValuesReachTheAudio) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    fx.flush(EventList().value(0, 0, 0.9).value(0, 1, 0.4).value(0, 2, 0.6));
    // A flush without any event lists must leave the three values as they are; the audio
    // comparison below would show a change.
    fx.params->flush(fx.plugin, nullptr, nullptr);
    ASSERT_TRUE(fx.start(96000.0, 1024));
    const auto music = musicLike<double>(1024);
    std::vector<double> outL, outR;
    ASSERT_EQ(fx.process(music.left, music.right, outL, outR), CLAP_PROCESS_CONTINUE);
    // The reference gets the same three values as floats and runs at the same rate, so both
    // renders must agree sample for sample.
    Vst2Reference vst(96000.0f);
    vst.set(0, 0.9f);
    vst.set(1, 0.4f);
    vst.set(2, 0.6f);
    std::vector<double> refL(1024), refR(1024);
    vst.process(music.left.data(), music.right.data(), refL.data(), refR.data(), 1024);
    EXPECT_EQ(firstDifference(refL, outL, 1024), "");
    EXPECT_EQ(firstDifference(refR, outR, 1024), "");
}

} // namespace
} // namespace mellix::test
