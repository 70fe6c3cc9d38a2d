// mellix-match-presets: prints, for each factory preset, the Output value
// that level-matches it on the demo material and the level change that value
// gives, as the lines of the preset table. Run it after a change to the
// signal path and copy the values into model/include/model/presets.h.
#include "model/presets.h"
#include "presets/level_match.h"

#include <cstdio>

int main() {
    using namespace mellix;
    for (const FactoryPreset& p : kFactoryPresets) {
        const float output =
            p.matchOutput ? presets::matchedOutput(p.values[kParamStrength], p.values[kParamDryWet])
                          : p.values[kParamOutput];
        ParameterValues values = p.values;
        values[kParamOutput] = output;
        std::printf("%-22s %-22s Mellix %.2f  Output %.4f  Dry/Wet %.2f  level %+.2f dB\n", p.name,
                    p.slug, double(values[kParamStrength]), double(output),
                    double(values[kParamDryWet]), presets::demoLevelChangeDb(values));
    }
    return 0;
}
