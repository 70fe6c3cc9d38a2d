// The stage sine against musl's own sin, bit for bit, on every family of
// sine arguments: musl's sin runs in a small static program built with
// musl-gcc (tests/musl/sin_filter.c), fed the arguments through a file in the
// build tree. Then the same comparison with a wrong constant planted in the
// replica, which must show: the arguments reach the constants.
#include "dsp/musl_sine.h"
#include "support/sine_arguments.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace args = mellix::test::sine_arguments;
namespace musl = mellix::dsp::musl;
namespace fs = std::filesystem;

using Sine = double (*)(double);

std::vector<double> argumentsOf(args::Family family, double scale) {
    std::vector<double> xs;
    args::forEach(
        family, [&xs](double x) { xs.push_back(x); }, scale);
    return xs;
}

// musl's sin of each argument, from the static musl program; empty with a
// failure recorded when the program could not run.
std::vector<double> muslSinOf(const std::vector<double>& xs, const std::string& tag) {
    const fs::path dir = MELLIX_MUSL_SINE_WORK_DIR;
    fs::create_directories(dir);
    const std::string stem = tag + "-" + std::to_string(::getpid());
    const fs::path in = dir / (stem + ".in");
    const fs::path out = dir / (stem + ".out");
    {
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(xs.data()),
                   static_cast<std::streamsize>(xs.size() * sizeof(double)));
        if (!file) {
            ADD_FAILURE() << "cannot write " << in;
            return {};
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = MELLIX_MUSL_SIN;
    char* argv[] = {program.data(), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const bool ran = spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;

    std::vector<double> ys;
    if (ran) {
        ys.resize(xs.size());
        std::ifstream file(out, std::ios::binary);
        file.read(reinterpret_cast<char*>(ys.data()),
                  static_cast<std::streamsize>(ys.size() * sizeof(double)));
        if (!file || file.peek() != std::ifstream::traits_type::eof()) {
            ADD_FAILURE() << "musl's sin gave a different number of values than " << xs.size();
            ys.clear();
        }
    } else {
        ADD_FAILURE() << program << " failed (spawn " << spawned << ", status " << status << ")";
    }
    fs::remove(in);
    fs::remove(out);
    return ys;
}

std::string bits(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%016" PRIx64 ")", x, std::bit_cast<std::uint64_t>(x));
    return text;
}

// How many arguments sine gets different from musl; the first few are
// described in `report`.
std::size_t mismatches(Sine sine, const std::vector<double>& xs, const std::vector<double>& ys,
                       std::string* report = nullptr) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double mine = sine(xs[i]);
        if (args::same(mine, ys[i]))
            continue;
        if (report != nullptr && count < 5)
            *report +=
                "\n  sin(" + bits(xs[i]) + "): musl " + bits(ys[i]) + ", replica " + bits(mine);
        ++count;
    }
    return count;
}

#define SKIP_WITHOUT_MUSL()                                                                        \
    do {                                                                                           \
        if (std::string(MELLIX_MUSL_SIN).empty())                                                  \
            GTEST_SKIP() << "musl-gcc was not found when configuring (apt install musl-tools)";    \
    } while (0)

class MuslSine : public testing::TestWithParam<args::Family> {};

TEST_P(MuslSine, MatchesMuslBitForBit) {
    SKIP_WITHOUT_MUSL();
    const std::vector<double> xs = argumentsOf(GetParam(), 1.0);
    ASSERT_FALSE(xs.empty());
    const std::vector<double> ys = muslSinOf(xs, args::name(GetParam()));
    ASSERT_EQ(ys.size(), xs.size());
    std::string report;
    const std::size_t count = mismatches([](double x) { return musl::sin(x); }, xs, ys, &report);
    EXPECT_EQ(count, 0u) << "of " << xs.size() << " arguments:" << report;
}

INSTANTIATE_TEST_SUITE_P(Families, MuslSine, testing::ValuesIn(args::kFamilies),
                         [](const testing::TestParamInfo<args::Family>& info) {
                             return std::string(args::name(info.param));
                         });

// The doubles past 2^20 * pi/2 that come nearest a multiple of pi/2, 56 to
// 61 bits of x * 2/pi's fraction zero, where the large reduction has to take
// more chunks of 2/pi and drop zero chunks: random arguments hardly reach
// that. Found with Python integer arithmetic: for each exponent, the
// continued fraction of frac(2^s * 2/pi) (2/pi to 2400 bits) gives the
// 53-bit m with m * 2^s nearest a multiple; these are the 48 nearest.
constexpr double kNearestMultiples[] = {
    0x1.b951f1572eba5p+23,  0x1.b951f1572eba5p+24,  0x1.b951f1572eba5p+25,  0x1.782b7a20df6d4p+67,
    0x1.782b7a20df6d4p+68,  0x1.66bd5424e5655p+90,  0x1.66bd5424e5655p+91,  0x1.504cac51f1eafp+131,
    0x1.504cac51f1eafp+132, 0x1.504cac51f1eafp+133, 0x1.5ad5a62cb1cc9p+143, 0x1.0539b48d14c55p+182,
    0x1.e7e44a78ac18cp+197, 0x1.e7e44a78ac18cp+198, 0x1.6deb37da81129p+199, 0x1.69eab0985179bp+246,
    0x1.69eab0985179bp+247, 0x1.b2196364d750bp+253, 0x1.b2196364d750bp+254, 0x1.c45cd11154dfdp+295,
    0x1.c45cd11154dfdp+296, 0x1.e3ca9b6c655cbp+408, 0x1.b88cbb4e32576p+487, 0x1.8b28676cdcc5bp+555,
    0x1.4c96c11134d36p+577, 0x1.4c96c11134d36p+578, 0x1.4c96c11134d36p+579, 0x1.83009e2e9e2ebp+614,
    0x1.83009e2e9e2ebp+615, 0x1.db41f3cb71d7bp+680, 0x1.db41f3cb71d7bp+681, 0x1.dfa8d18f2b3eep+689,
    0x1.d5c8d09f26ebfp+759, 0x1.6e8d778c94d66p+794, 0x1.6ac5b262ca1ffp+849, 0x1.6ac5b262ca1ffp+850,
    0x1.6ac5b262ca1ffp+851, 0x1.6ac5b262ca1ffp+852, 0x1.6ac5b262ca1ffp+853, 0x1.cfe482285f8edp+860,
    0x1.cfe482285f8edp+861, 0x1.fce36f3ebfe43p+928, 0x1.4117573397d42p+939, 0x1.e1987122b7e06p+951,
    0x1.e009c53148be1p+991, 0x1.e009c53148be1p+992, 0x1.e009c53148be1p+993, 0x1.61a3db8c8d129p+1021,
};

TEST(MuslSineNearestMultiples, MatchesMuslBitForBit) {
    SKIP_WITHOUT_MUSL();
    std::vector<double> xs;
    for (const double centre : kNearestMultiples) {
        double x = std::nextafter(std::nextafter(centre, 0.0), 0.0);
        for (int u = 0; u < 5; ++u, x = std::nextafter(x, HUGE_VAL)) {
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    const std::vector<double> ys = muslSinOf(xs, "nearest-multiples");
    ASSERT_EQ(ys.size(), xs.size());
    std::string report;
    const std::size_t count = mismatches([](double x) { return musl::sin(x); }, xs, ys, &report);
    EXPECT_EQ(count, 0u) << "of " << xs.size() << " arguments:" << report;
}

// One constant moved by one unit in the last place.
constexpr double nextUp(double x) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + 1);
}
struct PlantedS3 : musl::Constants {
    static constexpr double S3 = nextUp(musl::Constants::S3);
};
struct PlantedC2 : musl::Constants {
    static constexpr double C2 = nextUp(musl::Constants::C2);
};
struct PlantedPio2Third : musl::Constants {
    static constexpr double pio2_3 = nextUp(musl::Constants::pio2_3);
};
struct PlantedPio2Second : musl::Constants {
    static constexpr double pio2_2 = nextUp(musl::Constants::pio2_2);
};

TEST(MuslSinePlanted, EveryPlantedConstantGivesMismatches) {
    SKIP_WITHOUT_MUSL();
    struct Plant {
        const char* name;
        Sine sine;
    };
    const Plant plants[] = {
        {"S3", [](double x) { return musl::sin<PlantedS3>(x); }},
        {"C2", [](double x) { return musl::sin<PlantedC2>(x); }},
        {"pio2_2", [](double x) { return musl::sin<PlantedPio2Second>(x); }},
        {"pio2_3", [](double x) { return musl::sin<PlantedPio2Third>(x); }},
    };
    std::size_t found[std::size(plants)] = {};
    std::string counts;
    for (const args::Family family : args::kFamilies) {
        const std::vector<double> xs = argumentsOf(family, 0.5);
        const std::vector<double> ys = muslSinOf(xs, std::string("planted-") + args::name(family));
        ASSERT_EQ(ys.size(), xs.size());
        // The control: the replica itself agrees on these arguments.
        ASSERT_EQ(mismatches([](double x) { return musl::sin(x); }, xs, ys), 0u)
            << args::name(family);
        counts += std::string("\n  ") + args::name(family) + ":";
        for (std::size_t p = 0; p < std::size(plants); ++p) {
            const std::size_t count = mismatches(plants[p].sine, xs, ys);
            found[p] += count;
            counts += std::string(" ") + plants[p].name + " " + std::to_string(count);
        }
    }
    for (std::size_t p = 0; p < std::size(plants); ++p)
        EXPECT_GT(found[p], 0u) << plants[p].name << " planted wrong went unseen;" << counts;
}

} // namespace
