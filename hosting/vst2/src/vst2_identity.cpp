// What a VST 2.4 plug-in says about itself, for --info.
#include "hosting/vst2/vst2_plugin.h"

#include <cstdio>

namespace mellix::hosting::vst2 {

namespace {

// The number comes from the plug-in and may be outside the list, so the default still gives a
// text; identity prints the number beside it.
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

// Pairs a bit of the record's flags with the name that identity prints for it.
struct FlagName {
    VstInt32 flag;
    const char* name;
};

// The order here is the order of the names on the flags line. A bit without an entry is still
// reported, in hex, as other.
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

// The sign decides: above 0 is yes, below 0 is no, and 0 means the plug-in does not know. The
// number is kept in the text, since a plug-in may answer with something other than 1 or -1.
std::string canDoAnswer(VstIntPtr answer) {
    if (answer > 0)
        return "yes (" + std::to_string(answer) + ")";
    if (answer < 0)
        return "no (" + std::to_string(answer) + ")";
    return "don't know (0)";
}

} // namespace

// Mixes two sources: plain fields of the record, and answers the plug-in gives through ask, text
// and canDo. It needs an opened instance but not a started one.
PluginIdentity Vst2Plugin::identity() const {
    PluginIdentity id;
    auto line = [&](const std::string& key, const std::string& value) {
        id.lines.push_back({key, value});
    };
    line("library", location());
    line("effect name", name());
    line("vendor", text(effGetVendorString, 0, kVstMaxVendorStrLen));
    line("product", text(effGetProductString, 0, kVstMaxProductStrLen));
    line("vendor version", std::to_string(ask(effGetVendorVersion)));
    line("unique id", fourCharText(fx->uniqueID));
    line("version", std::to_string(fx->version));
    line("VST version", std::to_string(ask(effGetVstVersion)));
    // Asked once and kept, so that the number and the name on the line come from the same answer.
    const VstIntPtr category = ask(effGetPlugCategory);
    line("category", std::to_string(category) + " (" + categoryName(category) + ")");
    line("inputs", std::to_string(fx->numInputs));
    line("outputs", std::to_string(fx->numOutputs));
    std::string flags;
    // Starts as all the flags and loses each bit that the table names, so what remains is the
    // unnamed bits. With HasEditor as 0x1, CanReplacing as 0x10 and an unnamed 0x400 set, the line
    // reads "0x411 HasEditor CanReplacing other 0x400".
    VstInt32 rest = fx->flags;
    for (const FlagName& f : kFlagNames)
        if (hasFlag(f.flag)) {
            flags += std::string(flags.empty() ? "" : " ") + f.name;
            rest &= ~f.flag;
        }
    if (rest != 0) {
        char other[32];
        std::snprintf(other, sizeof other, "0x%X", static_cast<unsigned>(rest));
        flags += std::string(flags.empty() ? "other " : " other ") + other;
    }
    // A 32-bit value takes at most ten characters, "0x" and eight digits, so it fits with its
    // terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(fx->flags));
    line("flags", std::string(hex) + (flags.empty() ? "" : " " + flags));
    line("initial delay", std::to_string(fx->initialDelay) + " frames");
    line("tail size", std::to_string(ask(effGetTailSize)) + " frames");
    line("programs", std::to_string(fx->numPrograms));
    // The quotes make an empty name, or spaces at its ends, visible.
    line("program name", std::string("\"") + programName() + "\"");
    InfoSection capabilities{"can do", {}};
    // One query per capability, with the rows in the table's order.
    for (const char* capability : kCommonCapabilities)
        capabilities.rows.push_back({capability, canDoAnswer(canDo(capability))});
    id.sections.push_back(std::move(capabilities));
    return id;
}

} // namespace mellix::hosting::vst2
