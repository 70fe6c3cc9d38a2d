// Every text request through the record, into buffers prefilled with a
// pattern, checking exactly which bytes the plug-in writes.
#include "support/host_fixture.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace mellix::test {
namespace {

// Asks for texts into a 128-byte buffer full of one byte value and compares the whole buffer
// afterwards, so a write too short or too long shows as well as a wrong letter. expectText sends
// the request, builds the expected buffer and compares both it and the answer; request alone
// serves the cases where nothing may be written. Each expected text has a limit, the index of the
// last byte the plug-in writes, and the bytes from the text's end up to it are zero.
constexpr unsigned char kPattern = 0xA5;
constexpr VstInt32 kOutputIndex = 1;
// Larger than the longest answer, which ends at index 64, so an overrun lands in the pattern.
constexpr std::size_t kBufferSize = 128;

using Buffer = std::array<unsigned char, kBufferSize>;

Buffer prefilled() {
    Buffer buffer;
    buffer.fill(kPattern);
    return buffer;
}

// The buffer a correct answer leaves: the text, zeros through `limit`, and
// the untouched pattern after that.
Buffer expectedAnswer(const std::string& text, std::size_t limit) {
    Buffer buffer = prefilled();
    // The limit is included: "Mellix" with limit 8 gives six letters, zeros at 6, 7 and 8, and
    // pattern from 9.
    for (std::size_t i = 0; i <= limit; ++i)
        buffer[i] = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    return buffer;
}

std::string describe(const Buffer& buffer, std::size_t count) {
    std::string out;
    char hex[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", buffer[i]);
        out += hex;
    }
    return out;
}

class HostText : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        instance = std::make_unique<Instance>(entry());
        ASSERT_TRUE(*instance);
    }
    Buffer request(VstInt32 opcode, VstInt32 index, VstIntPtr* answer = nullptr) {
        Buffer buffer = prefilled();
        // The value argument is 0, so the plug-in isn't told the buffer's size and has to keep to
        // its own limit.
        const VstIntPtr result = instance->dispatch(opcode, index, 0, buffer.data());
        if (answer != nullptr)
            *answer = result;
        return buffer;
    }
    void expectText(VstInt32 opcode, VstInt32 index, const std::string& text, std::size_t limit,
                    VstIntPtr expectedResult) {
        // An answer no request here expects, so a result that was not filled in can't pass.
        VstIntPtr result = -99;
        const Buffer actual = request(opcode, index, &result);
        const Buffer expected = expectedAnswer(text, limit);
        EXPECT_EQ(actual, expected)
            << "opcode " << opcode << " index " << index << "\n expected "
            << describe(expected, limit + 4) << "\n actual   " << describe(actual, limit + 4);
        EXPECT_EQ(result, expectedResult) << "opcode " << opcode;
    }
    std::unique_ptr<Instance> instance;
};

TEST_F(HostText, ParameterNamesLabelsAndDefaultDisplays) {
    const char* names[] = {"Mellix", "Output", "Dry/Wet"};
    const char* displays[] = {"0.000000", "1.000000", "1.000000"};
    for (VstInt32 index = 0; index < 3; ++index) {
        expectText(effGetParamName, index, names[index], 8, 0);
        expectText(effGetParamLabel, index, "", 8, 0);
        expectText(effGetParamDisplay, index, displays[index], 8, 0);
    }
}

TEST_F(HostText, OutOfRangeIndexLeavesTheBufferUntouched) {
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
        for (VstInt32 index : {3, -1, 1000, std::numeric_limits<VstInt32>::min()}) {
            VstIntPtr result = -99;
            // A served parameter text also answers 0, so the untouched buffer is what tells a
            // refusal apart.
            EXPECT_EQ(request(opcode, index, &result), prefilled()) << opcode << " " << index;
            EXPECT_EQ(result, 0);
        }
    }
}

TEST_F(HostText, DisplaysOfStoredValues) {
    struct Case {
        float value;
        const char* display;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Digits are cut at eight characters, not rounded: 0.7f is about 0.69999999 and shows
    // 0.699999. Sign and point count too, so 12345678 fits while 100000000 and -10000000 need nine
    // characters and give Huge!. NaN and -0.0 show as plain zero.
    const Case cases[] = {
        {0.5f, "0.500000"},
        {0.7f, "0.699999"},
        {-0.25f, "-0.25000"},
        {1.5f, "1.500000"},
        {12.345678f, "12.34567"},
        {1234567.0f, "1234567."},
        {-123456.0f, "-123456."},
        {12345678.0f, "12345678"},
        {-1234567.0f, "-1234567"},
        {100000000.0f, "Huge!"},
        {-10000000.0f, "Huge!"},
        {inf, "Huge!"},
        {-inf, "Huge!"},
        {-0.0f, "0.000000"},
        {std::numeric_limits<float>::quiet_NaN(), "0.000000"},
    };
    for (const Case& c : cases) {
        instance->setParameter(kOutputIndex, c.value);
        expectText(effGetParamDisplay, kOutputIndex, c.display, 8, 0);
    }
}

TEST_F(HostText, ProgramName) {
    expectText(effGetProgramName, 0, "Default", 24, 0);
    // The name does not depend on the program index the host sends.
    expectText(effGetProgramName, 7, "Default", 24, 0);

    char longName[] = "abcdefghijklmnopqrstuvwxyz0123"; // 30 characters
    EXPECT_EQ(instance->dispatch(effSetProgramName, 0, 0, longName), 0);
    // The first 24 characters stay, a to x, and the zero goes to index 24.
    expectText(effGetProgramName, 0, "abcdefghijklmnopqrstuvwx", 24, 0);

    // An empty name is stored as a name; it does not bring back the default.
    char empty[] = "";
    instance->dispatch(effSetProgramName, 0, 0, empty);
    expectText(effGetProgramName, 0, "", 24, 0);

    // Bytes above 0x7F have to come back as sent, neither replaced nor dropped.
    char bytes[] = "\xC3\xA9t\xC3\xA9 mix";
    instance->dispatch(effSetProgramName, 0, 0, bytes);
    expectText(effGetProgramName, 0, bytes, 24, 0);

    // A null text changes nothing and reads nothing.
    EXPECT_EQ(instance->dispatch(effSetProgramName, 0, 0, nullptr), 0);
    EXPECT_EQ(instance->dispatch(effGetProgramName, 0, 0, nullptr), 0);
    expectText(effGetProgramName, 0, bytes, 24, 0);
}

TEST_F(HostText, IdentityTexts) {
    // These three answer 1, where the parameter and program texts answer 0.
    expectText(effGetEffectName, 0, "Mellix", 32, 1);
    expectText(effGetVendorString, 0, "tallowpine", 64, 1);
    expectText(effGetProductString, 0, "tallowpine Mellix", 64, 1);
}

TEST_F(HostText, ProgramNameIndexedIsNotServed) {
    VstIntPtr result = -99;
    EXPECT_EQ(request(effGetProgramNameIndexed, 0, &result), prefilled());
    EXPECT_EQ(result, 0);
}

TEST_F(HostText, CapabilityAnswers) {
    struct Case {
        const char* text;
        VstIntPtr answer;
    };
    // The match is on the whole text and its case: a prefix, a trailing space or a capital X gives
    // -1.
    const Case cases[] = {
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"x2in2out", 1},
        {"2in2out", -1},
        {"X2in2out", -1},
        {"x2in2out ", -1},
        {"x2in", -1},
        {"", -1},
        {"receiveVstMidiEvent", -1},
        {"bypass", -1},
        {"receiveVstEvents", -1},
        {"receiveVstTimeInfo", -1},
        {"offline", -1},
        {"midiProgramNames", -1},
        {"plugAsSend\0x", 1},
    };
    for (const Case& c : cases) {
        // The literal itself: "plugAsSend\0x" checks the text ends at its first zero.
        EXPECT_EQ(instance->dispatch(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer)
            << '"' << c.text << '"';
    }
    // A missing text gives 0, kept apart from the -1 of a text that does not match.
    EXPECT_EQ(instance->dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST_F(HostText, StringToParameterAndPropertiesAreRefusedWithoutWriting) {
    // A writable array, so that a write by the plug-in would show in the comparison below.
    char text[] = "0.5";
    EXPECT_EQ(instance->dispatch(effString2Parameter, 0, 0, text), 0);
    EXPECT_EQ(instance->getParameter(0), 0.0f);
    EXPECT_STREQ(text, "0.5");
    VstIntPtr result = -99;
    EXPECT_EQ(request(effGetParameterProperties, 0, &result), prefilled());
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace mellix::test
