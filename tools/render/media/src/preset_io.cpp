/*
 * Moves plug-in state between a live HostedPlugin and preset data, either a .fxp/.fxb container or
 * a bare state chunk. Loading picks the format from the extension or the leading bytes, checks
 * that the preset fits the plug-in, then writes parameters or restores a chunk, with value checks
 * around the restore. Saving runs the other way: the plug-in is captured into bytes first, and
 * those go to writeFileAtomically. The plug-in passed in holds the state being changed, including
 * its selected program, which bank handling moves and then sets again.
 */
#include "media/preset_io.h"

#include "abi/bytes/byte_order.h"
#include "abi/presets/fx_preset.h"
#include "hosting/common/host_error.h"
#include "media/plugin_presets.h"
#include "media/staged_file.h"
#include "media/text_case.h"
#include "render/render_error.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mellix::render {

using abi::FxKind;
using abi::FxPreset;
using abi::FxProgram;

namespace {

// Preset files are a few kilobytes; a larger one is not a preset.
constexpr std::uintmax_t kMaxPresetBytes = 64u << 20;

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    std::error_code error;
    // The size is asked for before opening, so an oversized file is refused without reading any of
    // it. The error_code overload does not throw, which lets the message carry the path.
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        throw RenderError("cannot read preset " + path + ": " + error.message());
    if (size > kMaxPresetBytes)
        throw RenderError("preset " + path + " is too large to be a preset (" +
                          std::to_string(size) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RenderError("cannot read preset " + path + ": " + std::strerror(errno));
    // Stream buffer iterators take the raw bytes without skipping whitespace; an empty file gives
    // an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void requireChunks(HostedPlugin& plugin, const std::string& path) {
    // Called on each chunk path ahead of restoreChunk, so a plug-in without chunks is refused
    // before its state is touched.
    if (!keepsStateChunk(plugin))
        throw RenderError("preset " + path +
                          " holds an opaque chunk, but the plug-in does not take chunks");
}

// Whether the plug-in's chunk is its parameter values as little-endian
// floats in index order (the Mellix builds' layout), seen from the chunk it
// hands out now: then the values in a chunk to restore can be checked.
bool chunkHoldsParameterValues(const HostedPlugin& plugin, StateScope scope) {
    const std::vector<std::uint8_t> now = stateChunk(plugin, scope);
    // Without the lower bound, a plug-in with no parameters would match an empty chunk. With 3
    // parameters the chunk must be exactly 12 bytes.
    if (plugin.numParameters() < 1 ||
        now.size() != 4 * static_cast<std::size_t>(plugin.numParameters()))
        return false;
    for (int i = 0; i < plugin.numParameters(); ++i) {
        const float held = abi::loadLittleEndianFloat(now.data() + 4 * static_cast<std::size_t>(i));
        const float shown = plugin.parameter(i);
        // Compares bits, not values: a NaN never equals itself, and 0 equals -0. One mismatch
        // means the layout is not this one.
        if (std::memcmp(&held, &shown, sizeof held) != 0)
            return false;
    }
    return true;
}

std::string valueText(float value) {
    // A NaN can print with a sign, so it gets one fixed spelling; infinities go through to_string.
    return std::isnan(value) ? "nan" : std::to_string(value);
}

// A NaN restored as a parameter makes every output sample NaN, and an
// infinite one stands for no setting at all: a preset holding either is
// damaged. Checked in the chunk where its layout is known, and in what the
// plug-in reports once restored.
void checkRestoredValues(const HostedPlugin& plugin, const std::string& path) {
    for (int i = 0; i < plugin.numParameters(); ++i)
        if (!std::isfinite(plugin.parameter(i)))
            throw RenderError("preset " + path + " refused: value " +
                              valueText(plugin.parameter(i)) + " for parameter " +
                              plugin.parameterName(i) + " is not a finite number");
}

// A plug-in that checks the chunk itself refuses it by throwing; the message
// then names the file.
void restoreChunk(HostedPlugin& plugin, std::span<const std::uint8_t> chunk, StateScope scope,
                  const std::string& path) {
    // The size test keeps the reads below in bounds: 3 parameters mean 12 bytes, read at offsets
    // 0, 4 and 8. A bad value found here is refused before the plug-in has been handed the chunk.
    if (chunk.size() == 4 * static_cast<std::size_t>(plugin.numParameters()) &&
        chunkHoldsParameterValues(plugin, scope))
        for (int i = 0; i < plugin.numParameters(); ++i) {
            const float value =
                abi::loadLittleEndianFloat(chunk.data() + 4 * static_cast<std::size_t>(i));
            if (!std::isfinite(value))
                throw RenderError("preset " + path + " refused: value " + valueText(value) +
                                  " for parameter " + plugin.parameterName(i) +
                                  " is not a finite number");
        }
    // Both exception types become a RenderError that names the file; any other type passes through
    // unchanged.
    try {
        restoreStateChunk(plugin, chunk, scope);
    } catch (const RenderError& e) {
        throw RenderError("preset " + path + " refused: " + e.what());
    } catch (const hosting::HostError& e) {
        throw RenderError("preset " + path + " refused: " + e.what());
    }
    // Also covers chunks whose layout was not recognised above, whose values can be seen only once
    // restored.
    checkRestoredValues(plugin, path);
}

void applyProgram(HostedPlugin& plugin, const FxProgram& program, const std::string& path) {
    // Values are matched to parameters by index alone, so the counts must agree exactly.
    if (program.params.size() != static_cast<std::size_t>(plugin.numParameters()))
        throw RenderError("preset " + path + " holds " + std::to_string(program.params.size()) +
                          " parameter values; the plug-in has " +
                          std::to_string(plugin.numParameters()));
    // The plug-in stores whatever it is sent, and a NaN would silence every
    // sample: a list value is held to the range --set accepts.
    for (std::size_t i = 0; i < program.params.size(); ++i)
        if (!(program.params[i] >= 0.0f && program.params[i] <= 1.0f))
            throw RenderError("preset " + path + " refused: value " + valueText(program.params[i]) +
                              " for parameter " + plugin.parameterName(static_cast<int>(i)) +
                              " is outside the normalised range 0 to 1");
    // A second loop, so that a bad value at the last index is found before the first parameter is
    // set. A NaN fails both comparisons above and is refused with the rest.
    for (std::size_t i = 0; i < program.params.size(); ++i)
        plugin.setParameter(static_cast<int>(i), program.params[i]);
    setProgramName(plugin, program.name);
}

void applyFxPreset(HostedPlugin& plugin, const FxPreset& preset, const std::string& path) {
    // Zero stands for no id. Without this test, a preset whose own id is zero would pass the
    // comparison below.
    if (presetId(plugin) == 0)
        throw RenderError("preset " + path + " is a .fxp/.fxb file, and plug-in " +
                          plugin.location() + " has no id to check it against");
    if (preset.fxId != presetId(plugin))
        throw RenderError("preset " + path + " is for another plug-in: its id is " +
                          hosting::fourCharText(preset.fxId) + ", this plug-in's is " +
                          hosting::fourCharText(presetId(plugin)));
    switch (preset.kind) {
    case FxKind::ProgramChunk:
        requireChunks(plugin, path);
        restoreChunk(plugin, preset.chunk, StateScope::Program, path);
        // Set after the restore, so the name stored in the file is the one that stands.
        setProgramName(plugin, preset.program.name);
        break;
    case FxKind::ProgramParams:
        applyProgram(plugin, preset.program, path);
        break;
    case FxKind::BankChunk:
        requireChunks(plugin, path);
        restoreChunk(plugin, preset.chunk, StateScope::Bank, path);
        break;
    case FxKind::BankPrograms: {
        // An empty bank would also give the clamps below an upper bound of -1, under their lower
        // bound of 0, which std::clamp does not allow.
        if (preset.programs.empty())
            throw RenderError("preset bank " + path + " holds no programs");
        if (numPrograms(plugin) <= 1) {
            // One program in the plug-in: the bank's current one goes there.
            const auto current = static_cast<std::size_t>(std::clamp<std::int32_t>(
                preset.currentProgram, 0, static_cast<std::int32_t>(preset.programs.size()) - 1));
            // The index was clamped into the bank: with 8 programs, a stored 12 becomes 7 and a
            // stored -1 becomes 0.
            applyProgram(plugin, preset.programs[current], path);
            break;
        }
        // The shorter side decides: surplus programs in the file are dropped, and surplus ones in
        // the plug-in keep what they hold.
        const auto count = std::min<std::size_t>(preset.programs.size(),
                                                 static_cast<std::size_t>(numPrograms(plugin)));
        for (std::size_t i = 0; i < count; ++i) {
            // applyProgram takes no program index and writes to the selected one, so selection
            // comes first.
            setProgram(plugin, static_cast<int>(i));
            applyProgram(plugin, preset.programs[i], path);
        }
        // The loop leaves the last program selected. The clamp uses count, not the bank's size: a
        // stored index of 10 with 8 programs applied selects 7.
        setProgram(plugin, std::clamp<std::int32_t>(preset.currentProgram, 0,
                                                    static_cast<std::int32_t>(count) - 1));
        break;
    }
    }
}

// Reads the selected program, with values in the index order in which applyProgram writes them
// back.
FxProgram programNow(HostedPlugin& plugin) {
    FxProgram program;
    program.name = programName(plugin);
    for (int i = 0; i < plugin.numParameters(); ++i)
        program.params.push_back(plugin.parameter(i));
    return program;
}

FxPreset capturePreset(HostedPlugin& plugin, bool bank) {
    FxPreset preset;
    preset.fxId = presetId(plugin);
    preset.fxVersion = presetVersion(plugin);
    const bool chunked = keepsStateChunk(plugin);
    if (!bank) {
        preset.kind = chunked ? FxKind::ProgramChunk : FxKind::ProgramParams;
        preset.program = programNow(plugin);
        if (chunked) {
            // In the chunk form the state travels in the chunk; only the name from programNow is
            // kept.
            preset.program.params.clear();
            preset.chunk = stateChunk(plugin, StateScope::Program);
            // Counts parameters for a single program, but programs for a bank.
            preset.chunkCount = plugin.numParameters();
        }
        return preset;
    }
    preset.kind = chunked ? FxKind::BankChunk : FxKind::BankPrograms;
    preset.formatVersion = 2;
    // Read before the loop below moves the selection, and used after it to put the selection back.
    preset.currentProgram = currentProgram(plugin);
    if (chunked) {
        preset.chunk = stateChunk(plugin, StateScope::Bank);
        preset.chunkCount = numPrograms(plugin);
    } else if (numPrograms(plugin) <= 1) {
        preset.programs.push_back(programNow(plugin));
    } else {
        for (int i = 0; i < numPrograms(plugin); ++i) {
            setProgram(plugin, i);
            preset.programs.push_back(programNow(plugin));
        }
        setProgram(plugin, preset.currentProgram);
    }
    return preset;
}

} // namespace

void loadPreset(HostedPlugin& plugin, const std::string& path) {
    loadPresetBytes(plugin, readWholeFile(path), path);
}

// The path is not opened here: it supplies the extension and the text of messages, so the bytes
// may come from elsewhere.
void loadPresetBytes(HostedPlugin& plugin, std::span<const std::uint8_t> bytes,
                     const std::string& path) {
    const std::string ext = lowerExtension(path);
    // Either sign is enough. A container under another extension is still recognised, and a .fxp
    // file with foreign content is refused by the reader instead of being tried as a raw chunk.
    if (ext == ".fxp" || ext == ".fxb" || abi::startsLikeFxPreset(bytes)) {
        FxPreset preset;
        try {
            // Only the parsing sits in the try block; errors from applyFxPreset already name the
            // path.
            preset = abi::readFxPreset(bytes);
        } catch (const abi::FxPresetError& e) {
            throw RenderError("preset " + path + " refused: " + e.what());
        }
        applyFxPreset(plugin, preset, path);
        return;
    }
    // A raw chunk must be exactly as large as the one the plug-in hands out.
    requireChunks(plugin, path);
    const std::size_t expected = stateChunk(plugin, StateScope::Bank).size();
    if (bytes.size() != expected)
        throw RenderError("preset " + path + " has the wrong size for a raw state chunk: " +
                          std::to_string(bytes.size()) + " bytes, the plug-in's state is " +
                          std::to_string(expected) + " (or give a .fxp or .fxb file)");
    // Bank scope matches what presetFileBytes writes for other extensions, so a raw save loads
    // back.
    restoreChunk(plugin, bytes, StateScope::Bank, path);
}

std::vector<std::uint8_t> presetFileBytes(HostedPlugin& plugin, const std::string& path) {
    const std::string ext = lowerExtension(path);
    std::vector<std::uint8_t> bytes;
    if (ext == ".fxp" || ext == ".fxb") {
        if (presetId(plugin) == 0)
            throw RenderError("plug-in " + plugin.location() +
                              " has no id for a .fxp/.fxb file; save its raw state instead");
        // A .fxb captures the whole bank, a .fxp only the selected program.
        bytes = abi::writeFxPreset(capturePreset(plugin, ext == ".fxb"));
    } else {
        if (!keepsStateChunk(plugin))
            throw RenderError("the plug-in keeps no state chunk; save to a .fxp or .fxb file");
        bytes = stateChunk(plugin, StateScope::Bank);
    }
    return bytes;
}

void savePreset(HostedPlugin& plugin, const std::string& path) {
    // The bytes are complete before any file is staged, so a failed capture leaves the target
    // untouched.
    const std::vector<std::uint8_t> bytes = presetFileBytes(plugin, path);
    writeFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace mellix::render
