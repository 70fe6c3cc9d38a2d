/*
 * Loads presets into a HostedPlugin and saves its state back to files. On loading, the extension
 * or the leading magic decides between the .fxp/.fxb format, which is parsed and then applied by
 * kind, and a raw bank chunk, which must match the plug-in's own in size. Saving goes by extension
 * alone: it captures the live state as an FxPreset or takes the raw chunk, then passes the
 * finished bytes to writeFileAtomically(). Values are checked for being usable numbers on the way
 * in, and refusals are raised as RenderError, with parse errors translated so that they name the
 * file.
 */
#include "media/preset_io.h"

#include "media/fx_preset.h"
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

namespace {

// Preset files are a few kilobytes; a larger one is not a preset.
constexpr std::uintmax_t kMaxPresetBytes = 64u << 20;

// The size is checked before any content is read, so an oversized file costs no memory. The
// error_code overload keeps a missing file from raising a filesystem exception without the
// preset's context.
std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        throw RenderError("cannot read preset " + path + ": " + error.message());
    if (size > kMaxPresetBytes)
        throw RenderError("preset " + path + " is too large to be a preset (" +
                          std::to_string(size) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RenderError("cannot read preset " + path + ": " + std::strerror(errno));
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void requireChunks(HostedPlugin& plugin, const std::string& path) {
    if (!plugin.keepsStateChunk())
        throw RenderError("preset " + path +
                          " holds an opaque chunk, but the plug-in does not take chunks");
}

// Built with shifts, so the result does not depend on the host's byte order: 00 00 80 3F becomes
// 0x3F800000, which is 1.0. The caller must make sure that four bytes exist from at.
float littleEndianFloat(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4; ++b)
        bits |= static_cast<std::uint32_t>(bytes[at + b]) << (8 * b);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether the plug-in's chunk is its parameter values as little-endian
// floats in index order (the Mellix builds' layout), seen from the chunk it
// hands out now: then the values in a chunk to restore can be checked.
bool chunkHoldsParameterValues(const HostedPlugin& plugin, StateScope scope) {
    const std::vector<std::uint8_t> now = plugin.state(scope);
    // With no parameters an empty chunk would match trivially, so that case is ruled out first.
    // The size test also keeps the reads below in bounds.
    if (plugin.numParameters() < 1 ||
        now.size() != 4 * static_cast<std::size_t>(plugin.numParameters()))
        return false;
    for (int i = 0; i < plugin.numParameters(); ++i) {
        const float held = littleEndianFloat(now, 4 * static_cast<std::size_t>(i));
        const float shown = plugin.parameter(i);
        // Compares bits, not values: a NaN the plug-in holds now still matches itself, which ==
        // would deny, and the layout is still recognised.
        if (std::memcmp(&held, &shown, sizeof held) != 0)
            return false;
    }
    return true;
}

std::string valueText(float value) {
    return std::isnan(value) ? "nan" : std::to_string(value);
}

// A NaN restored as a parameter makes every output sample NaN, and an
// infinite one stands for no setting at all: a preset holding either is
// damaged. Checked in the chunk where its layout is known, and in what the
// plug-in reports once restored.
void checkRestoredValues(const HostedPlugin& plugin, const std::string& path) {
    // Asks the plug-in instead of the chunk, so it also covers chunks whose layout is unknown.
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
    // The cheap size test comes first and spares fetching the plug-in's current chunk. When the
    // layout is known, a bad value is refused before setState(), so the plug-in keeps its present
    // state.
    if (chunk.size() == 4 * static_cast<std::size_t>(plugin.numParameters()) &&
        chunkHoldsParameterValues(plugin, scope))
        for (int i = 0; i < plugin.numParameters(); ++i) {
            const float value = littleEndianFloat(chunk, 4 * static_cast<std::size_t>(i));
            if (!std::isfinite(value))
                throw RenderError("preset " + path + " refused: value " + valueText(value) +
                                  " for parameter " + plugin.parameterName(i) +
                                  " is not a finite number");
        }
    try {
        plugin.setState(chunk, scope);
    } catch (const RenderError& e) {
        throw RenderError("preset " + path + " refused: " + e.what());
    }
    // This check can only follow setState(), so when it throws the plug-in has already taken the
    // chunk.
    checkRestoredValues(plugin, path);
}

void applyProgram(HostedPlugin& plugin, const FxProgram& program, const std::string& path) {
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
    // A second pass, so that one bad value is refused before any parameter of this program has
    // changed. The test above is written as a negation because NaN fails both comparisons and is
    // then rejected too.
    for (std::size_t i = 0; i < program.params.size(); ++i)
        plugin.setParameter(static_cast<int>(i), program.params[i]);
    plugin.setProgramName(program.name);
}

void applyFxPreset(HostedPlugin& plugin, const FxPreset& preset, const std::string& path) {
    // Has to precede the comparison below: otherwise a file with id 0 would count as a match for a
    // plug-in that has no id.
    if (plugin.presetId() == 0)
        throw RenderError("preset " + path + " is a .fxp/.fxb file, and plug-in " +
                          plugin.location() + " has no id to check it against");
    if (preset.fxId != plugin.presetId())
        throw RenderError("preset " + path + " is for another plug-in: its id is " +
                          presetIdText(preset.fxId) + ", this plug-in's is " +
                          presetIdText(plugin.presetId()));
    switch (preset.kind) {
    case FxKind::ProgramChunk:
        requireChunks(plugin, path);
        restoreChunk(plugin, preset.chunk, StateScope::Program, path);
        // The name is stored beside the chunk in the record, not taken from it, so it is set
        // separately.
        plugin.setProgramName(preset.program.name);
        break;
    case FxKind::ProgramParams:
        applyProgram(plugin, preset.program, path);
        break;
    case FxKind::BankChunk:
        requireChunks(plugin, path);
        restoreChunk(plugin, preset.chunk, StateScope::Bank, path);
        break;
    case FxKind::BankPrograms: {
        // The clamps below need at least one program; with none, their upper bound would be -1,
        // below the lower bound of 0.
        if (preset.programs.empty())
            throw RenderError("preset bank " + path + " holds no programs");
        if (plugin.numPrograms() <= 1) {
            // One program in the plug-in: the bank's current one goes there.
            const auto current = static_cast<std::size_t>(std::clamp<std::int32_t>(
                preset.currentProgram, 0, static_cast<std::int32_t>(preset.programs.size()) - 1));
            applyProgram(plugin, preset.programs[current], path);
            break;
        }
        // Only the overlap is filled. A bank of 8 for a plug-in with 16 programs leaves the last 8
        // as they were, and surplus programs in the file are ignored.
        const auto count = std::min<std::size_t>(preset.programs.size(),
                                                 static_cast<std::size_t>(plugin.numPrograms()));
        for (std::size_t i = 0; i < count; ++i) {
            // applyProgram() writes to whichever program is selected, so the selection must come
            // first.
            plugin.setProgram(static_cast<int>(i));
            applyProgram(plugin, preset.programs[i], path);
        }
        // The loop leaves the last filled program selected. The bank's own choice is restored,
        // limited to those filled: with 8 filled, a stored 11 selects 7.
        plugin.setProgram(std::clamp<std::int32_t>(preset.currentProgram, 0,
                                                   static_cast<std::int32_t>(count) - 1));
        break;
    }
    }
}

FxProgram currentProgram(HostedPlugin& plugin) {
    FxProgram program;
    program.name = plugin.programName();
    for (int i = 0; i < plugin.numParameters(); ++i)
        program.params.push_back(plugin.parameter(i));
    return program;
}

FxPreset capturePreset(HostedPlugin& plugin, bool bank) {
    FxPreset preset;
    preset.fxId = plugin.presetId();
    preset.fxVersion = plugin.presetVersion();
    const bool chunked = plugin.keepsStateChunk();
    if (!bank) {
        preset.kind = chunked ? FxKind::ProgramChunk : FxKind::ProgramParams;
        preset.program = currentProgram(plugin);
        if (chunked) {
            // The chunk carries the values, so only the name is kept from currentProgram().
            preset.program.params.clear();
            preset.chunk = plugin.state(StateScope::Program);
            preset.chunkCount = plugin.numParameters();
        }
        return preset;
    }
    preset.kind = chunked ? FxKind::BankChunk : FxKind::BankPrograms;
    // Version 2 is what makes writeFxPreset() store currentProgram.
    preset.formatVersion = 2;
    preset.currentProgram = plugin.currentProgram();
    if (chunked) {
        preset.chunk = plugin.state(StateScope::Bank);
        preset.chunkCount = plugin.numPrograms();
    } else if (plugin.numPrograms() <= 1) {
        preset.programs.push_back(currentProgram(plugin));
    } else {
        // Parameters can be read only from the selected program, so capturing a bank steps the
        // plug-in through all of them and then returns to the one noted above.
        for (int i = 0; i < plugin.numPrograms(); ++i) {
            plugin.setProgram(i);
            preset.programs.push_back(currentProgram(plugin));
        }
        plugin.setProgram(preset.currentProgram);
    }
    return preset;
}

} // namespace

void loadPreset(HostedPlugin& plugin, const std::string& path) {
    loadPresetBytes(plugin, readWholeFile(path), path);
}

void loadPresetBytes(HostedPlugin& plugin, std::span<const std::uint8_t> bytes,
                     const std::string& path) {
    // Here the path serves only for its extension and for messages; the bytes come from the
    // caller. A .fxp or .fxb name forces the parser even when the magic is wrong, so a damaged
    // file gets the parser's message and is not taken for a raw chunk.
    const std::string ext = lowerExtension(path);
    if (ext == ".fxp" || ext == ".fxb" || startsLikeFxPreset(bytes)) {
        FxPreset preset;
        try {
            preset = readFxPreset(bytes);
        } catch (const FxPresetError& e) {
            throw RenderError("preset " + path + " refused: " + e.what());
        }
        applyFxPreset(plugin, preset, path);
        return;
    }
    // A raw chunk must be exactly as large as the one the plug-in hands out.
    requireChunks(plugin, path);
    const std::size_t expected = plugin.state(StateScope::Bank).size();
    if (bytes.size() != expected)
        throw RenderError("preset " + path + " has the wrong size for a raw state chunk: " +
                          std::to_string(bytes.size()) + " bytes, the plug-in's state is " +
                          std::to_string(expected) + " (or give a .fxp or .fxb file)");
    restoreChunk(plugin, bytes, StateScope::Bank, path);
}

std::vector<std::uint8_t> presetFileBytes(HostedPlugin& plugin, const std::string& path) {
    const std::string ext = lowerExtension(path);
    std::vector<std::uint8_t> bytes;
    // The extension alone picks the format: .fxb captures the whole bank, .fxp the current
    // program, and anything else the raw bank chunk, which loadPresetBytes() accepts back if its
    // size still matches.
    if (ext == ".fxp" || ext == ".fxb") {
        if (plugin.presetId() == 0)
            throw RenderError("plug-in " + plugin.location() +
                              " has no id for a .fxp/.fxb file; save its raw state instead");
        bytes = writeFxPreset(capturePreset(plugin, ext == ".fxb"));
    } else {
        if (!plugin.keepsStateChunk())
            throw RenderError("the plug-in keeps no state chunk; save to a .fxp or .fxb file");
        bytes = plugin.state(StateScope::Bank);
    }
    return bytes;
}

void savePreset(HostedPlugin& plugin, const std::string& path) {
    // The bytes are complete before the file is written, so a plug-in that cannot be saved in this
    // format leaves an existing file alone.
    const std::vector<std::uint8_t> bytes = presetFileBytes(plugin, path);
    writeFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace mellix::render
