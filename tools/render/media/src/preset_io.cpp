#include "preset_io.h"

#include "abi/vst2/vst_constants.h"
#include "fx_preset.h"
#include "render_error.h"
#include "staged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mellix::render {

namespace {

// Preset files are a few kilobytes; a larger one is not a preset.
constexpr std::uintmax_t kMaxPresetBytes = 64u << 20;

std::string extensionOf(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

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

std::string idText(std::int32_t id) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(id));
    return std::string("'") + fourCharText(id) + "' (" + hex + ")";
}

void requireChunks(const PluginHost& plugin, const std::string& path) {
    if (!plugin.hasFlag(effFlagsProgramChunks))
        throw RenderError("preset " + path +
                          " holds an opaque chunk, but the plug-in does not take chunks");
}

void applyProgram(const PluginHost& plugin, const FxProgram& program, const std::string& path) {
    if (static_cast<VstInt32>(program.params.size()) != plugin.numParams())
        throw RenderError("preset " + path + " holds " + std::to_string(program.params.size()) +
                          " parameter values; the plug-in has " +
                          std::to_string(plugin.numParams()));
    // The plug-in stores whatever it is sent, and a NaN would silence every
    // sample: a list value is held to the range --set accepts.
    for (std::size_t i = 0; i < program.params.size(); ++i)
        if (!(program.params[i] >= 0.0f && program.params[i] <= 1.0f))
            throw RenderError("preset " + path + " refused: value " +
                              std::to_string(program.params[i]) + " for parameter " +
                              plugin.parameterName(static_cast<VstInt32>(i)) +
                              " is outside the normalised range 0 to 1");
    for (std::size_t i = 0; i < program.params.size(); ++i)
        plugin.setParameter(static_cast<VstInt32>(i), program.params[i]);
    plugin.setProgramName(program.name);
}

void applyFxPreset(const PluginHost& plugin, const FxPreset& preset, const std::string& path) {
    if (preset.fxId != plugin.uniqueId())
        throw RenderError("preset " + path + " is for another plug-in: its id is " +
                          idText(preset.fxId) + ", this plug-in's is " + idText(plugin.uniqueId()));
    switch (preset.kind) {
    case FxKind::ProgramChunk:
        requireChunks(plugin, path);
        plugin.setChunk(preset.chunk, true);
        plugin.setProgramName(preset.program.name);
        break;
    case FxKind::ProgramParams:
        applyProgram(plugin, preset.program, path);
        break;
    case FxKind::BankChunk:
        requireChunks(plugin, path);
        plugin.setChunk(preset.chunk, false);
        break;
    case FxKind::BankPrograms: {
        if (preset.programs.empty())
            throw RenderError("preset bank " + path + " holds no programs");
        if (plugin.numPrograms() <= 1) {
            // One program in the plug-in: the bank's current one goes there.
            const auto current = static_cast<std::size_t>(std::clamp<std::int32_t>(
                preset.currentProgram, 0, static_cast<std::int32_t>(preset.programs.size()) - 1));
            applyProgram(plugin, preset.programs[current], path);
            break;
        }
        const auto count = std::min<std::size_t>(preset.programs.size(),
                                                 static_cast<std::size_t>(plugin.numPrograms()));
        for (std::size_t i = 0; i < count; ++i) {
            plugin.setProgram(static_cast<VstInt32>(i));
            applyProgram(plugin, preset.programs[i], path);
        }
        plugin.setProgram(std::clamp<std::int32_t>(preset.currentProgram, 0,
                                                   static_cast<std::int32_t>(count) - 1));
        break;
    }
    }
}

FxProgram currentProgram(const PluginHost& plugin) {
    FxProgram program;
    program.name = plugin.programName();
    for (VstInt32 i = 0; i < plugin.numParams(); ++i)
        program.params.push_back(plugin.getParameter(i));
    return program;
}

FxPreset capturePreset(const PluginHost& plugin, bool bank) {
    FxPreset preset;
    preset.fxId = plugin.uniqueId();
    preset.fxVersion = plugin.version();
    const bool chunked = plugin.hasFlag(effFlagsProgramChunks);
    if (!bank) {
        preset.kind = chunked ? FxKind::ProgramChunk : FxKind::ProgramParams;
        preset.program = currentProgram(plugin);
        if (chunked) {
            preset.program.params.clear();
            preset.chunk = plugin.chunk(true);
            preset.chunkCount = plugin.numParams();
        }
        return preset;
    }
    preset.kind = chunked ? FxKind::BankChunk : FxKind::BankPrograms;
    preset.formatVersion = 2;
    preset.currentProgram = plugin.currentProgram();
    if (chunked) {
        preset.chunk = plugin.chunk(false);
        preset.chunkCount = plugin.numPrograms();
    } else if (plugin.numPrograms() <= 1) {
        preset.programs.push_back(currentProgram(plugin));
    } else {
        for (VstInt32 i = 0; i < plugin.numPrograms(); ++i) {
            plugin.setProgram(i);
            preset.programs.push_back(currentProgram(plugin));
        }
        plugin.setProgram(preset.currentProgram);
    }
    return preset;
}

} // namespace

void loadPreset(const PluginHost& plugin, const std::string& path) {
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    const std::string ext = extensionOf(path);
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
    const std::size_t expected = plugin.chunk(false).size();
    if (bytes.size() != expected)
        throw RenderError("preset " + path + " has the wrong size for a raw state chunk: " +
                          std::to_string(bytes.size()) + " bytes, the plug-in's state is " +
                          std::to_string(expected) + " (or give a .fxp or .fxb file)");
    plugin.setChunk(bytes, false);
}

void savePreset(const PluginHost& plugin, const std::string& path) {
    const std::string ext = extensionOf(path);
    std::vector<std::uint8_t> bytes;
    if (ext == ".fxp" || ext == ".fxb") {
        bytes = writeFxPreset(capturePreset(plugin, ext == ".fxb"));
    } else {
        if (!plugin.hasFlag(effFlagsProgramChunks))
            throw RenderError("the plug-in keeps no state chunk; save to a .fxp or .fxb file");
        bytes = plugin.chunk(false);
    }
    writeFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace mellix::render
