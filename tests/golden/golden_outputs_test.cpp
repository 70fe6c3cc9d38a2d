// The loaded plug-in reproduces the Linux build's results of the golden
// script bit for bit, on every platform and processor: the signal path,
// its sine included, is IEEE double arithmetic of its own.
#include "golden_script.h"
#include "support/hosts.h"

#include <gtest/gtest.h>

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

// Compares one entry's samples and reports the first differences.
template <typename Sample>
void expectSamples(const Entry& e, const std::vector<std::uint64_t>& expected) {
    int reported = 0;
    for (std::size_t i = 0; i < e.words.size(); ++i)
        if (e.words[i] != expected[i] && reported++ < 5)
            ADD_FAILURE() << e.name << " sample " << i << ": expected " << std::setprecision(17)
                          << sampleOf<Sample>(expected[i]) << " (" << hexWord(expected[i])
                          << "), got " << sampleOf<Sample>(e.words[i]) << " ("
                          << hexWord(e.words[i]) << ")";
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
// programs at 64: the plug-in computes nothing on it, so both give the same
// bits.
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
