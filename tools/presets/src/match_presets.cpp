// mellix-match-presets: prints, for each factory preset, the Output value
// that level-matches it on the matching material (the median change of
// integrated loudness over the clips at 0 dB) and the spread that value
// gives, clip by clip. Run it after a change to the signal path and copy the
// values into model/include/model/presets.h and docs/presets.md.
#include "model/presets.h"
#include "presets/level_match.h"
#include "presets/material.h"

#include <cstdio>

int main() {
    using namespace mellix;
    std::printf("%-22s %6s %6s %7s %7s %7s %7s |", "preset", "Mellix", "Output", "Dry/Wet", "min",
                "median", "max");
    for (const presets::Clip& c : presets::matchingMaterial())
        std::printf(" %s", c.name.c_str());
    std::printf("  (LU)\n");
    for (const FactoryPreset& p : kFactoryPresets) {
        ParameterValues values = p.values;
        if (p.matchOutput)
            values[kParamOutput] =
                presets::matchedOutput(p.values[kParamStrength], p.values[kParamDryWet]);
        const presets::LoudnessChange change = presets::loudnessChange(values);
        std::printf("%-22s %6.2f %6.4f %7.2f %+7.2f %+7.2f %+7.2f |", p.name,
                    double(values[kParamStrength]), double(values[kParamOutput]),
                    double(values[kParamDryWet]), change.min, change.median, change.max);
        for (double d : change.perClip)
            std::printf(" %+.2f", d);
        std::printf("\n");
    }
    return 0;
}
