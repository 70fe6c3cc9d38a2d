// The loaded plug-in reproduces the Linux build's results of the golden
// script: bit for bit, except audio at strength above 0 on platforms whose
// sine may differ, which stays within the bound of platform_tolerance.h.
#include "golden_script.h"
#include "support/hosts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace mellix::test::golden {
namespace {

std::string hexWord(std::uint64_t w) {
    std::ostringstream text;
    text << std::hex << w;
    return text.str();
}

template <typename Sample> Sample sampleOf(std::uint64_t bits) {
    Sample value;
    if constexpr (sizeof(Sample) == 4) {
        const auto narrow = static_cast<std::uint32_t>(bits);
        std::memcpy(&value, &narrow, sizeof value);
    } else {
        std::memcpy(&value, &bits, sizeof value);
    }
    return value;
}

// Compares one entry word by word and reports the first differences.
template <typename Sample>
void expectSamples(const Entry& e, const std::vector<std::uint64_t>& expected) {
    int reported = 0;
    int differing = 0;
    double largest = 0.0;
    double largestBound = 0.0;
    for (std::size_t i = 0; i < e.words.size(); ++i) {
        const Sample actual = sampleOf<Sample>(e.words[i]);
        const Sample linux = sampleOf<Sample>(expected[i]);
        if (e.words[i] != expected[i]) {
            ++differing;
            const double deviation =
                std::fabs(static_cast<double>(actual) - static_cast<double>(linux));
            if (deviation > largest) {
                largest = deviation;
                largestBound = sineTolerance<Sample>(e.sine, static_cast<double>(linux));
            }
        }
        if (!matchesLinux(actual, linux, e.sine) && reported++ < 5)
            ADD_FAILURE() << e.name << " sample " << i << ": expected " << std::setprecision(17)
                          << linux << " (" << hexWord(expected[i]) << "), got " << actual << " ("
                          << hexWord(e.words[i]) << "), allowed deviation "
                          << sineTolerance<Sample>(e.sine, static_cast<double>(linux));
    }
    if (differing > 0)
        std::cout << e.name << ": " << differing << " of " << e.words.size()
                  << " samples differ from Linux; largest deviation " << largest << " of "
                  << largestBound << " allowed\n";
}

void expectGoldenOutputs() {
    std::ifstream file(MELLIX_GOLDEN_FILE);
    ASSERT_TRUE(file) << "cannot read " << MELLIX_GOLDEN_FILE;
    const auto golden = read(file);
    Vst2Module library(pluginPath());
    ASSERT_TRUE(library.loaded()) << library.error();

    const std::vector<Entry> entries = runScript(library.entry());
    EXPECT_EQ(entries.size(), golden.size()) << "the script and the golden file disagree";
    for (const Entry& e : entries) {
        const auto found = golden.find(e.name);
        if (found == golden.end()) {
            ADD_FAILURE() << e.name << " is missing from the golden file";
            continue;
        }
        const std::vector<std::uint64_t>& expected = found->second;
        ASSERT_EQ(e.words.size(), expected.size()) << e.name;
        switch (e.kind) {
        case Kind::Exact:
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(hexWord(e.words[i]), hexWord(expected[i])) << e.name << " word " << i;
            break;
        case Kind::FloatSamples:
            expectSamples<float>(e, expected);
            break;
        case Kind::DoubleSamples:
            expectSamples<double>(e, expected);
            break;
        }
    }
}

TEST(GoldenOutputs, MatchTheLinuxBuild) {
    expectGoldenOutputs();
}

#if defined(__i386__) || defined(__x86_64__)
// Windows hosts run with the x87 unit at 53-bit precision, MinGW-built
// programs at 64; the C library's sine may use the x87 unit (MinGW-w64's
// does), so the plug-in must stay within the bound at both.
TEST(GoldenOutputs, MatchTheLinuxBuildWithX87At53Bits) {
    std::uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>((control & ~0x0300u) | 0x0200u);
    __asm__ volatile("fldcw %0" : : "m"(control));
    expectGoldenOutputs();
}
#endif

} // namespace
} // namespace mellix::test::golden
