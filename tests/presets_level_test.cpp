// The preset table itself: names hosts can show, slugs that stay machine
// names, lookups by either, and the level matching rerun against the values
// the table records (on the matching material's loudness).
#include "model/presets.h"
#include "presets/level_match.h"
#include "presets/material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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
// default): the median loudness change over the material is 0 within one
// step of the grid, or Output is 1 and the median is below 0. The spread is
// what docs/presets.md states, and every clip of the material moves.
TEST_P(PresetLevel, OutputIsTheMatchedValue) {
    const FactoryPreset& p = kFactoryPresets[GetParam()];
    if (p.matchOutput) {
        const float matched =
            presets::matchedOutput(p.values[kParamStrength], p.values[kParamDryWet]);
        EXPECT_EQ(p.values[kParamOutput], matched) << p.name << ": rerun mellix-match-presets";
    } else {
        EXPECT_EQ(p.values[kParamOutput], kParameters[kParamOutput].defaultValue);
    }
    const presets::LoudnessChange change = presets::loudnessChange(p.values);
    ASSERT_EQ(change.perClip.size(), presets::matchingMaterial().size());
    EXPECT_LE(change.min, change.median);
    EXPECT_LE(change.median, change.max);
    // One step of 1/10000 moves the level by at most 20 log10(1 + 1/(10000 x
    // Output)) dB; half of it, with room for the dither, bounds the miss.
    const double step =
        20.0 * std::log10(1.0 + 1.0 / (presets::kOutputSteps * double(p.values[kParamOutput])));
    if (p.matchOutput && p.values[kParamOutput] == 1.0f) {
        EXPECT_LT(change.median, 0.0) << p.name;
    } else {
        EXPECT_LE(std::abs(change.median), step) << p.name;
    }
    if (p.values[kParamStrength] > 0.0f) {
        EXPECT_GT(change.max - change.min, 0.5) << p.name << ": the material is not diverse";
    }
    // docs/presets.md's row: | Name | `slug` | Mellix | Output | Dry/Wet | min | median | max |
    std::ifstream doc(MELLIX_PRESETS_DOC);
    const std::string text((std::istreambuf_iterator<char>(doc)), {});
    char row[256];
    auto lu = [](double v) { return std::abs(v) < 0.005 ? 0.0 : v; }; // no -0.00
    std::snprintf(row, sizeof row, "| %s | `%s` | %g | %.4g | %g | %+.2f | %+.2f | %+.2f |", p.name,
                  p.slug, double(p.values[kParamStrength]), double(p.values[kParamOutput]),
                  double(p.values[kParamDryWet]), lu(change.min), lu(change.median),
                  lu(change.max));
    EXPECT_NE(text.find(row), std::string::npos) << "docs/presets.md lacks the row\n" << row;
}

std::string caseName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char* c = kFactoryPresets[info.param].slug; *c != 0; ++c)
        name += *c == '-' ? '_' : *c;
    return name;
}

// The material is what it claims: five clips at the loudness they are
// matched at, none clipping, each its own (no two alike).
TEST(PresetMaterial, FiveClipsAtOneLoudness) {
    const std::vector<presets::Clip>& clips = presets::matchingMaterial();
    ASSERT_EQ(clips.size(), 5u);
    std::set<std::string> names;
    for (const presets::Clip& c : clips) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        ASSERT_EQ(c.left.size(), c.right.size());
        EXPECT_EQ(c.left.size(),
                  static_cast<std::size_t>(presets::kMaterialSampleRate * presets::kClipSeconds));
        EXPECT_NEAR(presets::integratedLoudness(c.left, c.right), presets::kClipLoudness, 0.01)
            << c.name;
        for (std::size_t i = 0; i < c.left.size(); ++i)
            ASSERT_LT(std::max(std::abs(c.left[i]), std::abs(c.right[i])), 1.0f) << c.name;
    }
    for (std::size_t a = 0; a < clips.size(); ++a)
        for (std::size_t b = a + 1; b < clips.size(); ++b)
            EXPECT_NE(clips[a].left, clips[b].left) << clips[a].name << " " << clips[b].name;
}

INSTANTIATE_TEST_SUITE_P(Factory, PresetLevel,
                         ::testing::Range<std::size_t>(0, kFactoryPresets.size()), caseName);

} // namespace
} // namespace mellix
