// The material the factory presets are level-matched on: five kinds of
// sound, synthesised here to the last bit (no files, nothing to license),
// and their integrated loudness (EBU R128, through libebur128).
#pragma once

#include <string>
#include <vector>

namespace mellix::presets {

inline constexpr double kMaterialSampleRate = 48000.0;
inline constexpr double kClipSeconds = 6.0;
// Every clip's integrated loudness, in LUFS: EBU R128's programme level. The
// effect takes more from louder material, so the level is part of the match.
inline constexpr double kClipLoudness = -23.0;

struct Clip {
    std::string name;
    std::vector<float> left, right;
};

// Drums, a plucked string, a voice-like signal, pink noise and a dense mix,
// in that order, each kClipSeconds of stereo at kMaterialSampleRate.
const std::vector<Clip>& matchingMaterial();

// Integrated loudness of a stereo signal at kMaterialSampleRate, in LUFS.
double integratedLoudness(const std::vector<float>& left, const std::vector<float>& right);

} // namespace mellix::presets
