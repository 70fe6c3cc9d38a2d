// The controller side and the state: parameter descriptions, the display
// and its inverse, conversions, and the 12-byte state through every kind of
// stream a host uses, VST 2.4 presets included.
#include "support/vst3_fixture.h"

#include "abi/bytes/byte_order.h"
#include "abi/presets/fx_preset.h"
#include "model/display.h"
#include "model/state_codec.h"
#include "model/value_policy.h"

#include <cmath>
#include <limits>
#include <random>

namespace mellix::test::vst3 {
namespace {

using Vst3Controller = Vst3Test;
using Vst3State = Vst3Test;

// Widens each byte to one UTF-16 unit without decoding, so the result is right for ASCII only: a
// two-byte UTF-8 letter would become two wrong units. The case with an accented letter below
// therefore uses a u"" literal instead of this helper.
std::u16string utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Reads a saved state back as three 4-byte floats, in the machine's own byte order. A wrong size
// is recorded as a failure, yet the function still has to return something, so the caller then
// gets three zeros.
ParameterValues valuesOf(const std::vector<unsigned char>& bytes) {
    ParameterValues values{};
    EXPECT_EQ(bytes.size(), 12u);
    // EXPECT_EQ does not leave the function, so the size is tested again here; without this a
    // shorter state would be read past its end.
    if (bytes.size() == 12)
        std::memcpy(values.data(), bytes.data(), 12);
    return values;
}

// The bytes with `before` filler bytes ahead and `after` behind: a chunk
// inside a larger blob, as hosts store it.
std::vector<unsigned char> insideBlob(const std::vector<unsigned char>& bytes, std::size_t before,
                                      std::size_t after) {
    // With 12 bytes of state, 17 before and 9 after, the blob has 38 bytes and the state occupies
    // offsets 17 to 28. A reader that starts at 17 and takes just the state must therefore stop at
    // 29.
    std::vector<unsigned char> blob(before + bytes.size() + after, 0x5A);
    std::copy(bytes.begin(), bytes.end(), blob.begin() + static_cast<std::ptrdiff_t>(before));
    return blob;
}

// Expected states come from the model's own encoder, so most tests compare whole byte strings and
// not single values. The byte layout itself is pinned by the handwritten bytes in
// ANewInstanceSavesTheDefaultChunk; change the two together.
std::vector<unsigned char> bytesOf(const ParameterValues& values) {
    const StateChunk chunk = encodeState(values);
    return {chunk.begin(), chunk.end()};
}

TEST_F(Vst3Controller, ParametersComeFromTheTable) {
    Vst3Instance plugin(module);
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin.controller->getParameterCount(), 4) << "three parameters and the meter";
    const char* titles[] = {"Mellix", "Output", "Dry/Wet"};
    const double defaults[] = {0.0, 1.0, 1.0};
    for (int32 i = 0; i < 3; ++i) {
        abi::vst3::ParameterInfo info{};
        ASSERT_EQ(plugin.controller->getParameterInfo(i, &info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(i)) << "ids are the VST 2.4 indices";
        EXPECT_EQ(utf8Of(info.title), titles[i]);
        EXPECT_EQ(utf8Of(info.shortTitle), titles[i]);
        EXPECT_EQ(utf8Of(info.units), "");
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_EQ(info.defaultNormalizedValue, defaults[i]);
        EXPECT_EQ(info.unitId, 0);
        // Compared as a whole, not masked: an additional flag on one of the three parameters fails
        // here just as a lost kCanAutomate does.
        EXPECT_EQ(info.flags, abi::vst3::ParameterInfo::kCanAutomate);
        EXPECT_EQ(plugin.controller->getParamNormalized(static_cast<ParamID>(i)), defaults[i]);
    }
    // The gain-change meter: read-only, in dB, 0 dB (its top) by default.
    abi::vst3::ParameterInfo meter{};
    ASSERT_EQ(plugin.controller->getParameterInfo(3, &meter), kResultOk);
    EXPECT_EQ(meter.id, 3u);
    EXPECT_EQ(utf8Of(meter.title), "Gain change");
    EXPECT_EQ(utf8Of(meter.units), "dB");
    EXPECT_EQ(meter.flags, abi::vst3::ParameterInfo::kIsReadOnly);
    EXPECT_EQ(meter.defaultNormalizedValue, 1.0);
    EXPECT_EQ(plugin.controller->getParamNormalized(3), 1.0);
    // The 77 is a marker. Index 4 is the first one past the end and -1 lies before the start; both
    // must be refused without writing to the caller's structure, which the last check of this test
    // confirms.
    abi::vst3::ParameterInfo untouched{};
    untouched.id = 77;
    EXPECT_EQ(plugin.controller->getParameterInfo(4, &untouched), kInvalidArgument);
    EXPECT_EQ(plugin.controller->getParameterInfo(-1, &untouched), kInvalidArgument);
    EXPECT_EQ(plugin.controller->getParameterInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(untouched.id, 77u);
}

TEST_F(Vst3Controller, DisplayAndTypedTextAreInverses) {
    Vst3Instance plugin(module);
    // Percent texts are rounded to whole numbers, so 2/3 shows as "67 %". Id 1 is a gain shown as
    // 20 * log10(value): 0.5 gives -6.02, hence "-6.0 dB", and 1e-7 gives -140. Id 3 is linear
    // over 90 dB: 0.5 lies halfway, at -45.
    const struct {
        ParamID id;
        double value;
        const char* text;
    } shown[] = {
        {0, 0.0, "0 %"},      {0, 0.7, "70 %"},      {0, 1.0, "100 %"},   {0, 2.0 / 3.0, "67 %"},
        {1, 1.0, "0.0 dB"},   {1, 0.5, "-6.0 dB"},   {1, 0.0, "-inf dB"}, {1, 1e-7, "-140.0 dB"},
        {2, 0.3, "30 % wet"}, {2, 1.0, "100 % wet"}, {3, 1.0, "0.0 dB"},  {3, 0.5, "-45.0 dB"},
        {3, 0.0, "-90.0 dB"},
    };
    for (const auto& c : shown) {
        String128 text{};
        ASSERT_EQ(plugin.controller->getParamStringByValue(c.id, c.value, text), kResultOk);
        EXPECT_EQ(utf8Of(text), c.text) << "id " << c.id << " value " << c.value;
        if (c.id == 3)
            continue; // the meter takes no typed value
        ParamValue parsed = -1.0;
        ASSERT_EQ(plugin.controller->getParamValueByString(c.id, text, &parsed), kResultOk);
        // The round trip is compared as text because the display has already rounded: 2/3 shows
        // "67 %", which parses to about 0.67 and not to 2/3, but must show "67 %" again.
        String128 again{};
        plugin.controller->getParamStringByValue(c.id, parsed, again);
        EXPECT_EQ(utf8Of(again), utf8Of(text)) << c.value;
    }
    String128 none{};
    // A NaN for a known id is reported as kResultFalse, meaning there is no text for it. An
    // unknown id or a null buffer is kInvalidArgument, as the end of this test checks.
    EXPECT_EQ(
        plugin.controller->getParamStringByValue(1, std::numeric_limits<double>::quiet_NaN(), none),
        kResultFalse);
    struct Typed {
        std::string text;
        tresult result;
        double value;
    };
    // Typed numbers are percents, with the unit and the spaces around it optional. A number out of
    // range is held to it (200 gives 1.0, -3 gives 0.0), while text with anything left over is
    // refused as a whole. The -1 in refused rows is what the output held before the call, so a
    // refusal must not write it.
    const Typed typed[] = {
        {"25", kResultOk, 0.25},     {" 50 % ", kResultOk, 0.5}, {"200", kResultOk, 1.0},
        {"-3", kResultOk, 0.0},      {"abc", kResultFalse, -1},  {"", kResultFalse, -1},
        {"Huge!", kResultFalse, -1}, {"nan", kResultFalse, -1},  {"50x", kResultFalse, -1},
        {"-6 dB", kResultFalse, -1},
    };
    for (const Typed& t : typed) {
        auto text = utf16(t.text);
        ParamValue out = -1.0;
        EXPECT_EQ(plugin.controller->getParamValueByString(0, text.data(), &out), t.result)
            << t.text;
        EXPECT_EQ(out, t.value) << t.text;
    }
    // A valid number followed by a letter outside ASCII: the letter must make the text invalid,
    // not be dropped and leave 0.5 behind.
    std::u16string wide = u"0.5\u00e9";
    ParamValue out = -1.0;
    EXPECT_EQ(plugin.controller->getParamValueByString(0, wide.data(), &out), kResultFalse);
    // 200 digits and no terminating zero, more than the 128 units of a String128. The parser has
    // to stop at a bound of its own; one that searched for the terminator would run off the end of
    // this vector.
    std::vector<char16> unterminated(200, u'1');
    EXPECT_EQ(plugin.controller->getParamValueByString(0, unterminated.data(), &out), kResultFalse);
    EXPECT_EQ(plugin.controller->getParamValueByString(0, nullptr, &out), kResultFalse);
    // The temporary string lives until the end of the full expression, so its pointer is valid
    // throughout the call. The text itself is good for id 1 on the next line; here it is refused
    // because of the id.
    EXPECT_EQ(plugin.controller->getParamValueByString(3, utf16("-6 dB").data(), &out),
              kInvalidArgument);
    EXPECT_EQ(plugin.controller->getParamValueByString(1, utf16("-6 dB").data(), &out), kResultOk);
    // -6 dB is 10^(-6/20) = 10^-0.3, about 0.5012. The expected value goes through float first
    // because the parsed value has float precision; the plain double would differ in its last
    // digits and fail the exact comparison.
    EXPECT_EQ(out, static_cast<double>(static_cast<float>(std::pow(10.0, -0.3))));
    String128 text{};
    text[0] = u'x';
    EXPECT_EQ(plugin.controller->getParamStringByValue(4, 0.5, text), kInvalidArgument);
    EXPECT_EQ(plugin.controller->getParamStringByValue(0, 0.5, nullptr), kInvalidArgument);
    EXPECT_EQ(text[0], u'x');
}

TEST_F(Vst3Controller, PlainValuesAreTheNormalisedOnes) {
    Vst3Instance plugin(module);
    IEditController* c = plugin.controller;
    // Exact equality is possible because each of the four values is representable as a float:
    // 0.30000001192092896 is what 0.3f becomes as a double. A plain 0.3 would fail wherever the
    // value passes through a float.
    for (ParamID id = 0; id < 3; ++id)
        for (double v : {0.0, 0.25, 0.30000001192092896, 1.0}) {
            EXPECT_EQ(c->normalizedParamToPlain(id, v), v);
            EXPECT_EQ(c->plainParamToNormalized(id, v), v);
            EXPECT_EQ(c->plainParamToNormalized(id, c->normalizedParamToPlain(id, v)), v);
        }
    // Both directions hold the value to 0..1. These calls return a number and have no error code,
    // so an unknown id such as 9 has to answer 0.0.
    EXPECT_EQ(c->plainParamToNormalized(0, 1.5), 1.0);
    EXPECT_EQ(c->normalizedParamToPlain(0, -0.5), 0.0);
    EXPECT_EQ(c->normalizedParamToPlain(9, 0.5), 0.0);
    EXPECT_EQ(c->getParamNormalized(9), 0.0);
}

// The controller's values are what the host shows; the audio changes only
// through the processing call's queues or a restore.
TEST_F(Vst3Controller, SetParamNormalizedChangesTheShownValueOnly) {
    Vst3Instance plugin(module);
    IEditController* c = plugin.controller;
    EXPECT_EQ(c->setParamNormalized(0, 0.30000001192092896), kResultOk);
    EXPECT_EQ(c->getParamNormalized(0), 0.30000001192092896);
    EXPECT_EQ(c->setParamNormalized(1, 1.5), kResultOk);
    EXPECT_EQ(c->getParamNormalized(1), 1.0);
    // Unlike 1.5, which is held to 1.0, a NaN has no nearest value in the range. It is refused,
    // and the parameter keeps the 1.0 it had by default.
    EXPECT_EQ(c->setParamNormalized(2, std::numeric_limits<double>::quiet_NaN()), kInvalidArgument);
    EXPECT_EQ(c->getParamNormalized(2), 1.0);
    // The meter takes what a host echoes and keeps showing its reading.
    EXPECT_EQ(c->setParamNormalized(3, 0.5), kResultOk);
    EXPECT_EQ(c->getParamNormalized(3), 1.0);
    EXPECT_EQ(c->setParamNormalized(4, 0.5), kInvalidArgument);
    // The component still saves the defaults although the controller now shows about 0.3 for id 0.
    // If this fails, a controller call has leaked into the values the audio uses.
    EXPECT_EQ(plugin.state(), bytesOf(defaultParameterValues()));
    // The controller has no state of its own to save.
    MemoryStream controllerState;
    ASSERT_EQ(c->getState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.data().empty());
    EXPECT_EQ(c->setComponentHandler(nullptr), kResultOk);
}

TEST_F(Vst3State, ANewInstanceSavesTheDefaultChunk) {
    Vst3Instance plugin(module);
    // Three little-endian floats: 0.0, 1.0 and 1.0. The float 1.0 is 0x3F800000, stored as 00 00
    // 80 3F. The bytes are spelt out by hand so that a mistake in the encoder cannot hide by
    // appearing on both sides.
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F};
    EXPECT_EQ(plugin.state(), expected);
    // Written where the stream stands, after what the host put before it.
    MemoryStream stream(std::vector<unsigned char>(40, 0xEE), 40);
    // The stream starts with 40 bytes and its position at 40, so the save has to append: 40 + 12 =
    // 52. Rewinding first would overwrite the host's data and leave the size at 40.
    ASSERT_EQ(plugin.component->getState(&stream), kResultOk);
    ASSERT_EQ(stream.data().size(), 52u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stream.data().begin() + 40));
    EXPECT_EQ(plugin.component->getState(nullptr), kInvalidArgument);
}

TEST_F(Vst3State, RandomStatesRoundTripIntoNewInstances) {
    // The seed is fixed and the standard defines the generator's output, so a failing round comes
    // back with the same values on the next run.
    std::mt19937 rng(2024);
    for (int round = 0; round < 40; ++round) {
        ParameterValues values{};
        // About one value in five is exactly 0 or 1, end points that the division would almost
        // never hit. The divisor rounds to 2^32 as a float, and so does the largest random number,
        // so the quotient never exceeds 1.
        for (float& v : values)
            v = rng() % 5 == 0 ? static_cast<float>(rng() % 2)
                               : static_cast<float>(rng()) / 4294967295.0f;
        Vst3Instance source(module);
        ParamChanges queues;
        for (ParamID id = 0; id < 3; ++id)
            queues.add(id, 0, values[id]);
        ASSERT_EQ(source.flush(&queues), kResultOk);
        const auto saved = source.state();
        // The queue carries doubles and the state stores floats. Each value started as a float, so
        // widening and narrowing it gives the same bits and the bytes can be compared exactly.
        ASSERT_EQ(saved, bytesOf(values));

        // A stream that moves one byte per read, inside a larger blob.
        const auto blob = insideBlob(saved, 17, 9);
        Vst3Instance target(module);
        MemoryStream component(blob, 17, 1);
        ASSERT_EQ(target.component->setState(&component), kResultOk);
        // 17 + 12 = 29: the reader must keep calling read until it has all 12 bytes, and then
        // stop. The seek count must stay at zero because the state begins wherever the host left
        // the stream, not at its start.
        EXPECT_EQ(component.where(), 29);
        EXPECT_EQ(component.seeks(), 0);
        MemoryStream mirror(blob, 17, 1);
        ASSERT_EQ(target.controller->setComponentState(&mirror), kResultOk);
        EXPECT_EQ(mirror.where(), 29);
        for (ParamID id = 0; id < 3; ++id)
            EXPECT_EQ(target.controller->getParamNormalized(id), static_cast<double>(values[id]));
        EXPECT_EQ(target.state(), saved) << "re-save";
    }
}

TEST_F(Vst3State, ShortStreamsAreRefusedWithNothingChanged) {
    Vst3Instance plugin(module);
    // None of the three values is a default, so a refused restore that fell back to the defaults
    // would be noticed as surely as one that applied part of the stream.
    const auto before = bytesOf({0.25f, 0.5f, 0.75f});
    ASSERT_EQ(plugin.restore(before), kResultOk);
    for (std::size_t size : {0u, 1u, 4u, 11u}) {
        SCOPED_TRACE(size);
        // Four 0x3F bytes form a valid float of about 0.747. With 4 or 11 bytes, a reader that
        // applied values as they arrived would already have replaced the first 0.25, so the whole
        // state must be in hand before anything changes.
        std::vector<unsigned char> shortState(size, 0x3F);
        MemoryStream stream(shortState, 0, 1);
        EXPECT_EQ(plugin.component->setState(&stream), kResultFalse);
        MemoryStream mirror(shortState);
        EXPECT_EQ(plugin.controller->setComponentState(&mirror), kResultFalse);
        EXPECT_EQ(plugin.state(), before);
        EXPECT_EQ(plugin.controller->getParamNormalized(2), 0.75);
    }
    EXPECT_EQ(plugin.component->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin.controller->setComponentState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin.controller->setState(nullptr), kInvalidArgument);
}

// 1 MiB of noise: exactly 12 bytes are read and restored as the model
// restores a state (held to 0..1, a NaN keeping the value before); nothing
// else is touched.
TEST_F(Vst3State, ALargeRandomBlobIsReadOnlyTwelveBytesDeep) {
    std::mt19937 rng(8);
    for (int round = 0; round < 20; ++round) {
        std::vector<unsigned char> blob(1 << 20);
        for (auto& b : blob)
            b = static_cast<unsigned char>(rng());
        // A stream that begins with "CcnK" is taken for a VST 2.4 preset and not for a raw state.
        // Changing the first letter is enough to rule that out for every round, so exactly 12
        // bytes must be read.
        if (blob[0] == 'C')
            blob[0] = 'c';
        Vst3Instance plugin(module);
        MemoryStream stream(blob);
        const tresult result = plugin.component->setState(&stream);
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(stream.where(), 12);
        // The model is the yardstick here. The defaults are passed as the values before because
        // the plug-in is new, so a NaN in the noise must leave the default in its place on both
        // sides.
        const auto restored = restoreState(blob.data(), 12, defaultParameterValues());
        ASSERT_TRUE(restored);
        EXPECT_EQ(plugin.state(), bytesOf(*restored));
        // A NaN fails both comparisons, so this one condition catches it along with values out of
        // range.
        for (float v : valuesOf(plugin.state()))
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        std::vector<float> l(128, 0.5f), r(128, 0.5f);
        plugin.start(44100.0);
        EXPECT_EQ(plugin.process<float>(l.data(), r.data(), l.data(), r.data(), 128), kResultOk);
    }
}

// A VST 2.4 preset file in chunk form: an fxp program or an fxb bank; a
// magic given replaces the form's in the header, the body kept.
std::vector<unsigned char> presetFile(bool bank, const std::vector<unsigned char>& chunk,
                                      std::int32_t fxId = 0x6D656C6C, std::uint32_t fxMagic = 0) {
    abi::FxPreset preset;
    preset.kind = bank ? abi::FxKind::BankChunk : abi::FxKind::ProgramChunk;
    preset.fxId = fxId;
    preset.fxVersion = 1000;
    preset.formatVersion = bank ? 2 : 1;
    preset.chunkCount = bank ? 0 : 3;
    preset.program.name = bank ? "" : "Gentle";
    preset.chunk = chunk;
    std::vector<unsigned char> file = abi::writeFxPreset(preset);
    // The magic is patched into the finished bytes, big-endian as the header stores it. Zero means
    // that the form's own magic stays, so zero itself cannot be tested through this helper.
    if (fxMagic != 0)
        abi::storeBigEndian(fxMagic, file.data() + abi::fxp::kFxMagicAt);
    return file;
}

TEST_F(Vst3State, Vst2PresetStreamsApplyTheirChunkByTheValuePolicy) {
    // Out-of-range values are held to the range, as any restored state is.
    const std::vector<ParameterValues> chunks = {
        {0.25f, 0.5f, 0.75f}, {-0.5f, 1.5f, 0.3f}, {1.0f, 0.0f, -0.0f}};
    for (bool bank : {false, true})
        for (const ParameterValues& values : chunks) {
            const auto chunk = bytesOf(values);
            const auto file = presetFile(bank, chunk);
            // A bank has 160 bytes ahead of the chunk and a program 60; with the 12-byte state
            // that makes 172 and 72.
            EXPECT_EQ(file.size(), bank ? 172u : 72u);
            // The VST 2.4 build given the same chunk.
            Instance vst2(reference.entry());
            vst2.restore(chunk, !bank);
            // The expected bytes are what the VST 2.4 instance saves after the restore, not the
            // chunk put in. This way -0.5 and 1.5 are compared after being held to the range, and
            // -0.0, whose bytes differ from those of 0.0, must come out the same in both formats.
            const auto expected = vst2.chunk();

            const auto blob = insideBlob(file, 33, 5);
            Vst3Instance plugin(module);
            MemoryStream stream(blob, 33, 1);
            ASSERT_EQ(plugin.component->setState(&stream), kResultOk);
            EXPECT_EQ(plugin.state(), expected);
            // Only the component has been given the preset so far, yet the controller must already
            // show the new value. The separate setComponentState below has to accept the same file
            // as well.
            EXPECT_EQ(plugin.controller->getParamNormalized(1),
                      static_cast<double>(valuesOf(expected)[1]));
            MemoryStream mirror(file);
            EXPECT_EQ(plugin.controller->setComponentState(&mirror), kResultOk);
        }
    // A longer chunk: its first 12 bytes count, as for VST 2.4.
    auto longer = bytesOf({0.1f, 0.2f, 0.3f});
    longer.insert(longer.end(), 20, 0x7F);
    Vst3Instance plugin(module);
    ASSERT_EQ(plugin.restore(presetFile(false, longer)), kResultOk);
    EXPECT_EQ(plugin.state(), bytesOf({0.1f, 0.2f, 0.3f}));
}

TEST_F(Vst3State, OtherPresetFilesAreRefusedWithNothingChanged) {
    // 0.9 differs from all three defaults, so a file that was applied despite the refusal would
    // show in the state.
    const auto chunk = bytesOf({0.9f, 0.9f, 0.9f});
    auto truncated = presetFile(false, chunk);
    // 71 of 72 bytes: the header is complete and announces 12 bytes of chunk, but the last one is
    // missing. The bank below is cut at 100, inside its 160-byte header.
    truncated.resize(truncated.size() - 1);
    auto bankHeaderOnly = presetFile(true, chunk);
    bankHeaderOnly.resize(100);
    const std::pair<const char*, std::vector<unsigned char>> files[] = {
        {"another plug-in's program", presetFile(false, chunk, 0x41424344)},
        {"another plug-in's bank", presetFile(true, chunk, 0x41424344)},
        {"a parameter list", presetFile(false, chunk, 0x6D656C6C, abi::fxp::kProgramParams)},
        {"a bank of parameter lists", presetFile(true, chunk, 0x6D656C6C, abi::fxp::kBankPrograms)},
        {"a chunk of 8 bytes", presetFile(false, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"a truncated program", truncated},
        {"a truncated bank header", bankHeaderOnly},
        {"the magic alone", {'C', 'c', 'n', 'K'}},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        Vst3Instance plugin(module);
        // Three bytes per read do not divide the 4-byte magic, so the reader has to join pieces
        // before it can judge a field.
        MemoryStream stream(file, 0, 3);
        EXPECT_EQ(plugin.component->setState(&stream), kResultFalse);
        EXPECT_EQ(plugin.state(), bytesOf(defaultParameterValues()));
        EXPECT_EQ(plugin.controller->getParamNormalized(0), 0.0);
    }
}

// What Ardour does on load: component state, the same bytes to the
// controller, then the controller's own (empty) state. Values the processor
// got from queues but the controller never showed still come back.
TEST_F(Vst3State, ControllerSideAgreesWithTheComponentSide) {
    Vst3Instance saved(module);
    ParamChanges queues;
    // Only ids 0 and 2 are queued, so id 1 must come back as its default of 1.0. Both values are
    // sums of powers of two and survive the float state exactly.
    queues.add(0, 0, 0.625);
    queues.add(2, 0, 0.125);
    ASSERT_EQ(saved.flush(&queues), kResultOk);
    const auto component = saved.state();
    MemoryStream controllerOut;
    ASSERT_EQ(saved.controller->getState(&controllerOut), kResultOk);

    Vst3Instance loaded(module);
    // Three separate streams, since reading moves a stream's position: a second reader of the same
    // one would start at the end of the state and find nothing.
    MemoryStream a(component), b(component), c(controllerOut.data());
    ASSERT_EQ(loaded.component->setState(&a), kResultOk);
    ASSERT_EQ(loaded.controller->setComponentState(&b), kResultOk);
    ASSERT_EQ(loaded.controller->setState(&c), kResultOk);
    EXPECT_EQ(loaded.controller->getParamNormalized(0), 0.625);
    EXPECT_EQ(loaded.controller->getParamNormalized(1), 1.0);
    EXPECT_EQ(loaded.controller->getParamNormalized(2), 0.125);
    EXPECT_EQ(loaded.state(), component);
    // A controller state from elsewhere changes nothing and reads nothing.
    MemoryStream other(bytesOf({1.0f, 1.0f, 1.0f}));
    ASSERT_EQ(loaded.controller->setState(&other), kResultOk);
    EXPECT_EQ(other.where(), 0);
    EXPECT_EQ(loaded.state(), component);
    EXPECT_EQ(loaded.controller->getParamNormalized(0), 0.625);
}

} // namespace
} // namespace mellix::test::vst3
