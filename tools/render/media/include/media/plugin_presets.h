// What a preset file reads and writes of a plug-in, whatever its format:
// the VST 2.4 preset id and version it carries, the programs, and the state
// chunk of one program or of all. A VST 2.4 plug-in answers through its
// ProgramBank; every other format has one program without a name, its
// state as its chunk (an LV2 plug-in's: its control values), and the id of
// the VST 2.4 plug-in whose presets it reads, where there is one.
#pragma once

#include "media/plugin.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mellix::render {

// Which of the plug-in's state a preset holds: its current program, or all.
enum class StateScope { Program, Bank };

// 0 when the plug-in has none, so that no preset file is its.
std::int32_t presetId(const HostedPlugin& plugin);
std::int32_t presetVersion(const HostedPlugin& plugin);
// A plug-in that keeps no chunk is saved and restored as its parameter values.
bool keepsStateChunk(const HostedPlugin& plugin);
std::vector<std::uint8_t> stateChunk(const HostedPlugin& plugin, StateScope scope);
// Throws RenderError, or the plug-in's HostError, when it refuses the bytes.
void restoreStateChunk(HostedPlugin& plugin, std::span<const std::uint8_t> bytes, StateScope scope);

int numPrograms(const HostedPlugin& plugin);
int currentProgram(const HostedPlugin& plugin);
void setProgram(HostedPlugin& plugin, int program);
std::string programName(const HostedPlugin& plugin);
void setProgramName(HostedPlugin& plugin, const std::string& name);

// The "preset id" line --info shows for a plug-in of a format without
// programs (a VST 2.4 plug-in shows its unique id instead).
std::optional<InfoLine> presetIdLine(const HostedPlugin& plugin);

} // namespace mellix::render
