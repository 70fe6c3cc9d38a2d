#include "media/plugin_presets.h"

#include "abi/bytes/byte_order.h"
#include "hosting/common/program_bank.h"
#include "model/identity.h"
#include "render/render_error.h"

#include <cmath>
#include <cstring>

namespace mellix::render {

namespace {

using hosting::PluginFormat;

// 'VST' and four bytes of a VST 2.4 id at the start of a VST3 class id: the
// class took over from that plug-in and reads its presets.
std::int32_t vst2IdOf(const std::string& classId) {
    if (classId.size() != 32 || classId.compare(0, 6, "565354") != 0)
        return 0;
    return static_cast<std::int32_t>(std::stoul(classId.substr(6, 8), nullptr, 16));
}

// The CLAP and LV2 builds of Mellix read the presets of its VST 2.4 build:
// the same control values.
std::int32_t twinId(const HostedPlugin& plugin) {
    switch (plugin.format()) {
    case PluginFormat::Vst3:
        return vst2IdOf(plugin.pluginId());
    case PluginFormat::Clap:
        return plugin.pluginId() == kClapId ? kVst2UniqueId : 0;
    case PluginFormat::Lv2:
        return plugin.pluginId() == kLv2Uri ? kVst2UniqueId : 0;
    case PluginFormat::Vst2:
        break;
    }
    return 0;
}

// An LV2 plug-in keeps no state here but its control values: its chunk is
// those, little-endian 32-bit floats in parameter order, as the Mellix
// builds' VST 2.4 chunk holds them.
bool stateIsControlValues(const HostedPlugin& plugin) {
    return plugin.format() == PluginFormat::Lv2;
}

std::vector<std::uint8_t> controlValues(const HostedPlugin& plugin) {
    std::vector<std::uint8_t> bytes(4 * static_cast<std::size_t>(plugin.numParameters()));
    for (int i = 0; i < plugin.numParameters(); ++i)
        abi::storeLittleEndianFloat(plugin.parameter(i), bytes.data() + 4 * i);
    return bytes;
}

// Each value is held to 0..1, as a restore of the VST 2.4 build's chunk
// holds it; a value that is not a number at all is refused, since no
// parameter can hold it.
void setControlValues(HostedPlugin& plugin, std::span<const std::uint8_t> bytes) {
    const auto count = static_cast<std::size_t>(plugin.numParameters());
    if (bytes.size() != 4 * count)
        throw RenderError("the state of LV2 plug-in " + plugin.location() + " is " +
                          std::to_string(count) + " control values (" + std::to_string(4 * count) +
                          " bytes), not " + std::to_string(bytes.size()) + " bytes");
    for (std::size_t i = 0; i < count; ++i) {
        const float value = abi::loadLittleEndianFloat(bytes.data() + 4 * i);
        const int index = static_cast<int>(i);
        if (std::isnan(value))
            throw RenderError("value nan for " + plugin.parameterName(index) + " is not a number");
        plugin.setParameter(index, value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value);
    }
}

} // namespace

std::int32_t presetId(const HostedPlugin& plugin) {
    const hosting::ProgramBank* bank = plugin.programs();
    return bank != nullptr ? bank->presetId() : twinId(plugin);
}

std::int32_t presetVersion(const HostedPlugin& plugin) {
    const hosting::ProgramBank* bank = plugin.programs();
    return bank != nullptr ? bank->presetVersion() : 0;
}

bool keepsStateChunk(const HostedPlugin& plugin) {
    return plugin.keepsState() || stateIsControlValues(plugin);
}

std::vector<std::uint8_t> stateChunk(const HostedPlugin& plugin, StateScope scope) {
    if (stateIsControlValues(plugin))
        return controlValues(plugin);
    const hosting::ProgramBank* bank = plugin.programs();
    if (scope == StateScope::Program && bank != nullptr)
        return bank->programState();
    return plugin.state();
}

void restoreStateChunk(HostedPlugin& plugin, std::span<const std::uint8_t> bytes,
                       StateScope scope) {
    if (stateIsControlValues(plugin)) {
        setControlValues(plugin, bytes);
        return;
    }
    hosting::ProgramBank* bank = plugin.programs();
    if (scope == StateScope::Program && bank != nullptr)
        bank->setProgramState(bytes);
    else
        plugin.setState(bytes);
}

int numPrograms(const HostedPlugin& plugin) {
    const hosting::ProgramBank* bank = plugin.programs();
    return bank != nullptr ? bank->numPrograms() : 1;
}

int currentProgram(const HostedPlugin& plugin) {
    const hosting::ProgramBank* bank = plugin.programs();
    return bank != nullptr ? bank->currentProgram() : 0;
}

void setProgram(HostedPlugin& plugin, int program) {
    if (hosting::ProgramBank* bank = plugin.programs())
        bank->setProgram(program);
}

std::string programName(const HostedPlugin& plugin) {
    const hosting::ProgramBank* bank = plugin.programs();
    return bank != nullptr ? bank->programName() : std::string();
}

void setProgramName(HostedPlugin& plugin, const std::string& name) {
    if (hosting::ProgramBank* bank = plugin.programs())
        bank->setProgramName(name);
}

std::optional<InfoLine> presetIdLine(const HostedPlugin& plugin) {
    if (plugin.programs() != nullptr)
        return std::nullopt;
    const std::int32_t id = twinId(plugin);
    const char* whose = plugin.format() == PluginFormat::Vst3 ? ", its VST 2.4 predecessor's"
                                                              : ", its VST 2.4 build's";
    return InfoLine{"preset id", id != 0 ? hosting::fourCharText(id) + whose : "none"};
}

} // namespace mellix::render
