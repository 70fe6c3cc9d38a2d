/*
 * Builds a plain-text report on one loaded VST 2.4 plug-in. describePlugin appends to a single
 * string in print order: identity lines, flags and counts, then one row per parameter, then the
 * answers to a fixed list of capability questions. It mixes fields read from the record with
 * dispatcher requests, so the plug-in must still be open. Raw numbers stay beside their wording,
 * which keeps unrecognised values readable.
 */
#include "plugin_info.h"

#include "abi/vst2/vst_constants.h"

#include <cstdio>

namespace mellix::render {

namespace {

const char* categoryName(VstIntPtr category) {
    switch (category) {
    case kPlugCategUnknown:
        return "unknown";
    case kPlugCategEffect:
        return "effect";
    case kPlugCategSynth:
        return "synth";
    case kPlugCategAnalysis:
        return "analysis";
    case kPlugCategMastering:
        return "mastering";
    case kPlugCategSpacializer:
        return "spatialiser";
    case kPlugCategRoomFx:
        return "room effect";
    case kPlugSurroundFx:
        return "surround effect";
    case kPlugCategRestoration:
        return "restoration";
    case kPlugCategOfflineProcess:
        return "offline process";
    case kPlugCategShell:
        return "shell";
    case kPlugCategGenerator:
        return "generator";
    default:
        return "not a known category";
    }
}

struct FlagName {
    VstInt32 flag;
    const char* name;
};

constexpr FlagName kFlagNames[] = {
    {effFlagsHasEditor, "HasEditor"},         {effFlagsCanReplacing, "CanReplacing"},
    {effFlagsProgramChunks, "ProgramChunks"}, {effFlagsIsSynth, "IsSynth"},
    {effFlagsNoSoundInStop, "NoSoundInStop"}, {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
};

// The capability texts hosts commonly ask about.
constexpr const char* kCommonCapabilities[] = {
    "sendVstEvents",
    "sendVstMidiEvent",
    "receiveVstEvents",
    "receiveVstMidiEvent",
    "receiveVstTimeInfo",
    "offline",
    "midiProgramNames",
    "bypass",
    "plugAsChannelInsert",
    "plugAsSend",
    "mixDryWet",
    "noRealTime",
    "multipass",
    "metapass",
    "1in1out",
    "1in2out",
    "2in1out",
    "2in2out",
    "2in4out",
    "4in2out",
    "4in4out",
    "4in8out",
    "8in4out",
    "8in8out",
    "x2in2out",
};

// The sign alone decides the word, and the number is kept because an answer need not be 1 or -1: 1
// gives "yes (1)", -1 gives "no (-1)".
std::string canDoAnswer(VstIntPtr answer) {
    if (answer > 0)
        return "yes (" + std::to_string(answer) + ")";
    if (answer < 0)
        return "no (" + std::to_string(answer) + ")";
    return "don't know (0)";
}

} // namespace

std::string describePlugin(const PluginHost& plugin) {
    std::string text;
    // Pads the key and its colon to 16 columns so that the values line up; the longest key,
    // "vendor version:", takes 15 and still leaves one space. The value is appended outside the
    // fixed buffer, so a long path is not cut.
    auto line = [&](const std::string& key, const std::string& value) {
        char head[32];
        std::snprintf(head, sizeof head, "%-16s", (key + ":").c_str());
        text += head + value + "\n";
    };
    line("library", plugin.path());
    line("effect name", plugin.text(effGetEffectName, 0, kVstMaxEffectNameLen));
    line("vendor", plugin.text(effGetVendorString, 0, kVstMaxVendorStrLen));
    line("product", plugin.text(effGetProductString, 0, kVstMaxProductStrLen));
    line("vendor version", std::to_string(plugin.dispatch(effGetVendorVersion)));
    char id[32];
    std::snprintf(id, sizeof id, "'%s' (0x%08X)", fourCharText(plugin.uniqueId()).c_str(),
                  static_cast<unsigned>(plugin.uniqueId()));
    line("unique id", id);
    line("version", std::to_string(plugin.version()));
    line("VST version", std::to_string(plugin.dispatch(effGetVstVersion)));
    const VstIntPtr category = plugin.dispatch(effGetPlugCategory);
    line("category", std::to_string(category) + " (" + categoryName(category) + ")");
    line("inputs", std::to_string(plugin.numInputs()));
    line("outputs", std::to_string(plugin.numOutputs()));
    std::string flags;
    // Starts with the whole flag word and loses each named bit in the loop, so what remains has no
    // name in kFlagNames. If 0x400 remains after other names, the text ends in " other 0x400";
    // with no names before it, the leading space is dropped.
    VstInt32 rest = plugin.record().flags;
    for (const FlagName& f : kFlagNames)
        if (plugin.hasFlag(f.flag)) {
            flags += std::string(flags.empty() ? "" : " ") + f.name;
            rest &= ~f.flag;
        }
    if (rest != 0) {
        char other[32];
        std::snprintf(other, sizeof other, "0x%X", static_cast<unsigned>(rest));
        flags += std::string(flags.empty() ? "other " : " other ") + other;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(plugin.record().flags));
    line("flags", std::string(hex) + (flags.empty() ? "" : " " + flags));
    line("initial delay", std::to_string(plugin.record().initialDelay) + " frames");
    line("tail size", std::to_string(plugin.dispatch(effGetTailSize)) + " frames");
    line("programs", std::to_string(plugin.numPrograms()));
    line("program name", std::string("\"") + plugin.programName() + "\"");
    line("parameters", std::to_string(plugin.numParams()));
    for (VstInt32 i = 0; i < plugin.numParams(); ++i) {
        const std::string name = plugin.parameterName(i);
        char row[160];
        // The quotes are added before padding, so they count towards the ten columns. Nine
        // significant digits are enough to tell any two float values apart. The temporary strings
        // behind c_str() live until the end of this statement.
        std::snprintf(row, sizeof row, "  %3d  %-10s label \"%s\"  display \"%s\"  value %.9g\n",
                      static_cast<int>(i), ("\"" + name + "\"").c_str(),
                      plugin.parameterLabel(i).c_str(), plugin.parameterDisplay(i).c_str(),
                      static_cast<double>(plugin.getParameter(i)));
        text += row;
    }
    text += "can do:\n";
    for (const char* capability : kCommonCapabilities) {
        char row[96];
        // The longest capability text has 19 characters, so a 20-column field keeps the answers
        // aligned.
        std::snprintf(row, sizeof row, "  %-20s %s\n", capability,
                      canDoAnswer(plugin.canDo(capability)).c_str());
        text += row;
    }
    return text;
}

} // namespace mellix::render
