// Restoring and saving the plug-in's state from and to files: .fxp and .fxb
// presets (checked against the plug-in's unique id) and raw state chunks.
#pragma once

#include "media/plugin.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mellix::render {

// Restores state from `path`: a .fxp/.fxb file (any file starting like one),
// otherwise the raw chunk the plug-in hands out. Throws RenderError.
void loadPreset(HostedPlugin& plugin, const std::string& path);
// The same from the file's bytes; `path` names it in messages and its
// extension says whether it is a .fxp/.fxb file.
void loadPresetBytes(HostedPlugin& plugin, std::span<const std::uint8_t> bytes,
                     const std::string& path);

// Writes the plug-in's state: .fxp a program, .fxb a bank, any other name
// the raw chunk. Written in the chunk form when the plug-in keeps its
// programs as chunks, else as parameter lists. Throws RenderError.
void savePreset(HostedPlugin& plugin, const std::string& path);
// The bytes savePreset writes, so that they can be taken now and written
// later; throws RenderError.
std::vector<std::uint8_t> presetFileBytes(HostedPlugin& plugin, const std::string& path);

} // namespace mellix::render
