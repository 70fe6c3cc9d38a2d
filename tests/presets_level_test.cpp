// The preset table itself: names hosts can show, slugs that stay machine
// names, lookups by either, and the level matching rerun against the values
// the table records.
#include "model/presets.h"
#include "presets/level_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace mellix {
namespace {

TEST(PresetTable, NamesSlugsAndValues) {
    std::set<std::string> names, slugs;
    for (const FactoryPreset& p : kFactoryPresets) {
        EXPECT_LE(std::strlen(p.name), kMaxPresetNameLength) << p.name;
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        EXPECT_TRUE(slugs.insert(p.slug).second) << p.slug;
        for (const char* c = p.slug; *c != 0; ++c)
            EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-')
                << p.slug;
        for (float v : p.values)
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << p.name;
    }
    EXPECT_STREQ(kFactoryPresets[0].name, "Default");
    for (std::size_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(kFactoryPresets[0].values[i], kParameters[i].defaultValue);
}

TEST(PresetTable, FoundByNameOrSlugInAnyCase) {
    EXPECT_EQ(findFactoryPreset("Drum Bus Tame"), &kFactoryPresets[5]);
    EXPECT_EQ(findFactoryPreset("drum-bus-tame"), &kFactoryPresets[5]);
    EXPECT_EQ(findFactoryPreset("DRUM bus tame"), &kFactoryPresets[5]);
    EXPECT_EQ(findFactoryPreset("Acoustic-Pick-Soften"), &kFactoryPresets[7]);
    EXPECT_EQ(findFactoryPreset("Drum Bus"), nullptr);
    EXPECT_EQ(findFactoryPreset(""), nullptr);
    EXPECT_EQ(findFactoryPreset("drum_bus_tame"), nullptr);
}

class PresetLevel : public ::testing::TestWithParam<std::size_t> {};

// The table's Output is what the matcher finds today (Default keeps the
// default), and it holds the demo within 0.25 dB of its input level, or is 1
// where nothing louder exists.
TEST_P(PresetLevel, OutputIsTheMatchedValue) {
    const FactoryPreset& p = kFactoryPresets[GetParam()];
    if (p.matchOutput) {
        const float matched =
            presets::matchedOutput(p.values[kParamStrength], p.values[kParamDryWet]);
        EXPECT_EQ(p.values[kParamOutput], matched) << p.name << ": rerun mellix-match-presets";
    } else {
        EXPECT_EQ(p.values[kParamOutput], kParameters[kParamOutput].defaultValue);
    }
    const double level = presets::demoLevelChangeDb(p.values);
    if (p.matchOutput && p.values[kParamOutput] == 1.0f)
        EXPECT_LT(level, 0.0) << p.name;
    else
        EXPECT_LE(std::abs(level), 0.25) << p.name;
}

std::string caseName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char* c = kFactoryPresets[info.param].slug; *c != 0; ++c)
        name += *c == '-' ? '_' : *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Factory, PresetLevel,
                         ::testing::Range<std::size_t>(0, kFactoryPresets.size()), caseName);

} // namespace
} // namespace mellix
