// The stage sine's vector lanes against its scalar form, bit for bit: every
// variant the library can choose (two lanes in the baseline instruction set,
// four built for AVX2 where the processor has it) and the four-lane form in
// the baseline set, on every family of arguments, in order and shuffled so
// that the lanes of one vector take different paths, in place and not, and
// at every length of a last partial vector. A constant with a wrong digit
// must show on the same arguments.
#include "support/sine_arguments.h"

#include "dsp/sine_lanes.h"
#include "dsp/stage_sine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace mellix::dsp {
namespace {

namespace args = test::sine_arguments;

using Variant = void (*)(const double*, double*, std::int32_t);

struct NamedVariant {
    const char* name;
    Variant run;
};

std::vector<NamedVariant> variants() {
    std::vector<NamedVariant> all = {
        {"two lanes", stageSinesBaseline},
        {"four lanes, baseline",
         [](const double* in, double* out, std::int32_t n) {
             lanes::sines<musl::Constants, 4>(in, out, n);
         }},
        {"the chosen variant", stageSines},
    };
    if (wideSinesRun())
        all.push_back({"four lanes, wide", stageSinesWide});
    return all;
}

std::vector<double> familyArguments(args::Family family, double scale = 1.0) {
    std::vector<double> values;
    args::forEach(
        family, [&](double x) { values.push_back(x); }, scale);
    return values;
}

// How many of the variant's results differ from `expected`, run in pieces
// of 1 to 11 values (every remainder of a vector) and, for a second half, in
// place.
template <typename Sine>
std::size_t mismatches(const std::vector<double>& in, Variant variant, Sine&& expected,
                       double* first) {
    std::vector<double> out(in.size());
    std::size_t at = 0;
    std::int32_t piece = 1;
    while (at < in.size()) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(
            in.size() - at, static_cast<std::size_t>(piece == 11 ? 1000 : piece)));
        if ((at / 1000) % 2 == 0) {
            variant(in.data() + at, out.data() + at, n);
        } else {
            std::copy(in.begin() + static_cast<std::ptrdiff_t>(at),
                      in.begin() + static_cast<std::ptrdiff_t>(at) + n,
                      out.begin() + static_cast<std::ptrdiff_t>(at));
            variant(out.data() + at, out.data() + at, n);
        }
        at += static_cast<std::size_t>(n);
        piece = piece % 12 + 1;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
        if (!args::same(expected(in[i]), out[i]) && differing++ == 0)
            *first = in[i];
    return differing;
}

class SineLanes : public ::testing::TestWithParam<args::Family> {};

TEST_P(SineLanes, EveryVariantEqualsTheScalarSine) {
    std::vector<double> in = familyArguments(GetParam());
    ASSERT_FALSE(in.empty());
    std::vector<double> shuffled = in;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(5));
    for (const NamedVariant& v : variants())
        for (const auto* order : {&in, &shuffled}) {
            double first = 0.0;
            const std::size_t differing = mismatches(
                *order, v.run, [](double x) { return musl::sin(x); }, &first);
            EXPECT_EQ(differing, 0u) << v.name << (order == &in ? "" : ", shuffled")
                                     << ": first at " << std::hexfloat << first;
        }
}

INSTANTIATE_TEST_SUITE_P(Families, SineLanes, ::testing::ValuesIn(args::kFamilies),
                         [](const auto& info) { return std::string(args::name(info.param)); });

// Runs of one hostile magnitude repeat their arguments group after group,
// and a repeated group takes the last one's sines: the repeats, and groups
// that differ from the last in one lane only (by a unit in the last place,
// the sign of a zero or a NaN's payload), must each get their own sines.
TEST(SineLanes, RepeatedGroupsGetTheirOwnSines) {
    const double kHuge = 4.8000000722278377e31;
    const double seeds[] = {kHuge, -kHuge, 2.5, 0.5, 0.0, -0.0, 1e-300, 0x1p1000};
    std::vector<double> in;
    for (const double seed : seeds)
        for (int lane = 0; lane < 4; ++lane)
            for (const double changed :
                 {seed, std::nextafter(seed, 0.0), -seed, std::bit_cast<double>(~std::uint64_t{0}),
                  std::numeric_limits<double>::quiet_NaN()})
                for (int repeat = 0; repeat < 3; ++repeat)
                    for (int i = 0; i < 4; ++i)
                        in.push_back(i == lane && repeat == 1 ? changed : seed);
    for (const NamedVariant& v : variants()) {
        double first = 0.0;
        EXPECT_EQ(mismatches(
                      in, v.run, [](double x) { return musl::sin(x); }, &first),
                  0u)
            << v.name << ": first at " << std::hexfloat << first;
    }
}

// One constant with a wrong digit: off by about one part in ten million.
constexpr double misTyped(double x) {
    return x * (1.0 + 0x1p-24);
}
#define MELLIX_PLANT(NAME)                                                                         \
    struct Planted_##NAME : musl::Constants {                                                      \
        static constexpr double NAME = misTyped(musl::Constants::NAME);                            \
    };
MELLIX_PLANT(S1)
MELLIX_PLANT(S2)
MELLIX_PLANT(S6)
MELLIX_PLANT(C1)
MELLIX_PLANT(C3)
MELLIX_PLANT(C6)
MELLIX_PLANT(pio2_1)
MELLIX_PLANT(pio2_1t)
MELLIX_PLANT(pio2_2)
MELLIX_PLANT(pio2_2t)
MELLIX_PLANT(pio2_3)
#undef MELLIX_PLANT

struct Plant {
    const char* constant;
    Variant lanes;
    double (*scalar)(double);
};
template <typename K> Plant plant(const char* name) {
    return {name,
            [](const double* in, double* out, std::int32_t n) { lanes::sines<K, 2>(in, out, n); },
            [](double x) { return musl::sin<K>(x); }};
}

// With a planted constant the lanes still follow the scalar code, and both
// leave the true sine on the proof's arguments: the arguments reach every
// constant, so a wrong one cannot pass. Two constants cannot show this way:
// a wrong 2/pi only moves the nearest multiple next to a half, where the
// reduction's correction step moves it back, and the last tail of pi/2
// weighs below the result's last bit except within a few units of a
// multiple far out.
TEST(SineLanes, APlantedConstantIsCaught) {
    const Plant plants[] = {
        plant<Planted_S1>("S1"),         plant<Planted_S2>("S2"),
        plant<Planted_S6>("S6"),         plant<Planted_C1>("C1"),
        plant<Planted_C3>("C3"),         plant<Planted_C6>("C6"),
        plant<Planted_pio2_1>("pio2_1"), plant<Planted_pio2_1t>("pio2_1t"),
        plant<Planted_pio2_2>("pio2_2"), plant<Planted_pio2_2t>("pio2_2t"),
        plant<Planted_pio2_3>("pio2_3"),
    };
    std::vector<double> in;
    for (const args::Family family : args::kFamilies) {
        const std::vector<double> part = familyArguments(family, 0.1);
        in.insert(in.end(), part.begin(), part.end());
    }
    for (const Plant& p : plants) {
        double first = 0.0;
        EXPECT_EQ(mismatches(in, p.lanes, p.scalar, &first), 0u)
            << p.constant << ": the lanes leave the scalar code at " << std::hexfloat << first;
        EXPECT_GT(mismatches(
                      in, p.lanes, [](double x) { return musl::sin(x); }, &first),
                  0u)
            << p.constant << ": a wrong value goes unnoticed";
    }
}

} // namespace
} // namespace mellix::dsp
