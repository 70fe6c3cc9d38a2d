// Writes the bundle's description from the model's tables and identity, so
// that the ports and presets LV2 hosts see cannot drift from the plug-in:
// manifest.ttl (the plug-in and every preset with its label), mellix.ttl
// (the plug-in) and presets/<slug>.ttl (one file per factory preset).
// The build empties the presets folder first and installs it whole, so it
// holds the table's presets and no others.
// Usage: generate_ttl BUNDLE_DIR BINARY
#include "formats/lv2/ports.h"
#include "model/display.h"
#include "model/identity.h"
#include "model/parameters.h"
#include "model/presets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ios>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace mellix;

// Turtle decimals: shortest text that reads back as the same float.
std::string decimal(float value) {
    std::ostringstream text;
    text << std::setprecision(9) << static_cast<double>(value);
    std::string s = text.str();
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// The landmarks a host shows on a control, as the musical texts that name
// them: the model reads each into the port's value and labels it with its
// display, so the labels are what the other formats show.
std::vector<std::string_view> landmarks(MusicalRule rule) {
    switch (rule) {
    case MusicalRule::percent:
        return {"0", "50", "100"};
    case MusicalRule::decibels:
        return {"0 dB", "-6 dB", "-12 dB", "-inf dB"};
    case MusicalRule::percentWet:
        return {"0", "50", "100"};
    }
    return {};
}

// Every control carries its value as a plain coefficient (Output a linear
// gain, not dB): units:coef is what is true of each; the scale points say
// where the musical landmarks lie.
void writeControlPort(std::ostream& out, const ParameterInfo& p, std::uint32_t index) {
    out << "\t\ta lv2:InputPort ,\n"
        << "\t\t\tlv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol \"" << p.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << p.name << "\" ;\n"
        << "\t\trdfs:comment \"" << p.comment << "\" ;\n"
        << "\t\tlv2:default " << decimal(p.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << decimal(p.minimum) << " ;\n"
        << "\t\tlv2:maximum " << decimal(p.maximum) << " ;\n"
        << "\t\tunits:unit units:coef ;\n"
        << "\t\tlv2:scalePoint ";
    bool first = true;
    for (std::string_view text : landmarks(p.musical)) {
        const float value = *musicalFromText(static_cast<std::int32_t>(index), text);
        out << (first ? "[\n" : " , [\n") << "\t\t\trdfs:label \""
            << musicalDisplay(static_cast<std::int32_t>(index), value).data() << "\" ;\n"
            << "\t\t\trdf:value " << decimal(value) << "\n\t\t]";
        first = false;
    }
    out << "\n";
}

// The meter: written by the plug-in after each run, in dB.
void writeMeterPort(std::ostream& out) {
    out << "\t\ta lv2:OutputPort ,\n"
        << "\t\t\tlv2:ControlPort ;\n"
        << "\t\tlv2:index " << static_cast<std::uint32_t>(lv2::kPortGainChange) << " ;\n"
        << "\t\tlv2:symbol \"" << kGainChangeMeter.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << kGainChangeMeter.name << "\" ;\n"
        << "\t\trdfs:comment \"" << kGainChangeMeter.comment << "\" ;\n"
        << "\t\tlv2:default " << decimal(kGainChangeMeter.maximumDb) << " ;\n"
        << "\t\tlv2:minimum " << decimal(kGainChangeMeter.minimumDb) << " ;\n"
        << "\t\tlv2:maximum " << decimal(kGainChangeMeter.maximumDb) << " ;\n"
        << "\t\tunits:unit units:db\n";
}

std::string groupUri(bool input) {
    return std::string(kLv2Uri) + (input ? "#in" : "#out");
}

void writeAudioPort(std::ostream& out, const lv2::AudioPortInfo& p) {
    out << "\t\ta " << (p.input ? "lv2:InputPort" : "lv2:OutputPort") << " ,\n"
        << "\t\t\tlv2:AudioPort ;\n"
        << "\t\tlv2:index " << static_cast<std::uint32_t>(p.index) << " ;\n"
        << "\t\tlv2:symbol \"" << p.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << p.name << "\" ;\n"
        << "\t\trdfs:comment \"" << p.comment << "\" ;\n"
        << "\t\tpg:group <" << groupUri(p.input) << "> ;\n"
        << "\t\tlv2:designation " << (p.left ? "pg:left" : "pg:right") << "\n";
}

// The stereo groups, so that hosts (GStreamer among them) take the four
// audio ports as one stereo input and one stereo output.
void writeGroups(std::ostream& out) {
    for (const bool input : {true, false})
        out << "<" << groupUri(input) << ">\n"
            << "\ta " << (input ? "pg:InputGroup" : "pg:OutputGroup") << " ,\n"
            << "\t\tpg:StereoGroup ;\n"
            << "\tlv2:symbol \"" << (input ? "in" : "out") << "\" ;\n"
            << "\tlv2:name \"" << (input ? "Stereo In" : "Stereo Out") << "\" .\n\n";
}

void writeTtl(std::ostream& out) {
    out << "# Mellix: a stereo effect that softens fast movement in a signal.\n"
           "# Generated from the plug-in's parameter table; do not edit. The control\n"
           "# ports sit at the indices of the VST 2.4 parameters, with the same names,\n"
           "# ranges and defaults; port symbols never change.\n"
           "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
           "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
           "\n";
    out << "<" << kLv2Uri << "#project>\n"
        << "\ta doap:Project ;\n"
        << "\tdoap:name \"" << kEffectName << "\" ;\n"
        << "\tdoap:license <http://opensource.org/licenses/MIT> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Organization ;\n"
        << "\t\tfoaf:name \"" << kVendorString << "\"\n"
        << "\t] .\n\n";
    writeGroups(out);
    out << "<" << kLv2Uri << ">\n"
        << "\ta lv2:Plugin ,\n"
        << "\t\tlv2:DynamicsPlugin ;\n"
        << "\tdoap:name \"" << kEffectName << "\" ;\n"
        << "\tdoap:license <http://opensource.org/licenses/MIT> ;\n"
        << "\tlv2:project <" << kLv2Uri << "#project> ;\n"
        << "\tlv2:minorVersion " << kLv2MinorVersion << " ;\n"
        << "\tlv2:microVersion " << kLv2MicroVersion << " ;\n"
        << "\trdfs:comment \"" << kDescription
        << "\" ;\n"
        // The output depends on noise counters shared by every instance in
        // the process, not on the input alone: hosts must not cache it.
        << "\tlv2:optionalFeature lv2:hardRTCapable ,\n"
        << "\t\tlv2:isLive ;\n"
        << "\tpg:mainInput <" << groupUri(true) << "> ;\n"
        << "\tpg:mainOutput <" << groupUri(false) << "> ;\n"
        << "\tlv2:port [\n";
    bool first = true;
    auto separator = [&] {
        if (!first)
            out << "\t] , [\n";
        first = false;
    };
    for (std::uint32_t i = 0; i < kParameters.size(); ++i) {
        separator();
        writeControlPort(out, kParameters[i], i);
    }
    for (const lv2::AudioPortInfo& port : lv2::kAudioPorts) {
        separator();
        writeAudioPort(out, port);
    }
    separator();
    writeMeterPort(out);
    out << "\t] .\n";
}

constexpr char kPresetPrefixes[] = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                   "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                   "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

// Preset URIs are stored in hosts' sessions: they never change.
std::string presetUri(const FactoryPreset& p) {
    return std::string(kLv2Uri) + "#preset-" + p.slug;
}
std::string bankUri() {
    return std::string(kLv2Uri) + "#bank-factory";
}

// Every preset is listed here with its label, so that hosts show the names
// without loading each preset's file.
void writeManifest(std::ostream& out, const std::string& binary) {
    out << "# Generated from the plug-in's identity and preset table; do not edit.\n"
        << kPresetPrefixes << "\n"
        << "<" << kLv2Uri << ">\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << binary << "> ;\n"
        << "\trdfs:seeAlso <mellix.ttl> .\n\n"
        << "<" << bankUri() << ">\n"
        << "\ta pset:Bank ;\n"
        << "\trdfs:label \"Factory\" .\n";
    for (const FactoryPreset& p : kFactoryPresets)
        out << "\n<" << presetUri(p) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << kLv2Uri << "> ;\n"
            << "\trdfs:label \"" << p.name << "\" ;\n"
            << "\trdfs:seeAlso <presets/" << p.slug << ".ttl> .\n";
}

void writePreset(std::ostream& out, const FactoryPreset& p) {
    out << "# Generated from the plug-in's preset table; do not edit.\n"
        << kPresetPrefixes << "\n"
        << "<" << presetUri(p) << ">\n"
        << "\ta pset:Preset ;\n"
        << "\tlv2:appliesTo <" << kLv2Uri << "> ;\n"
        << "\trdfs:label \"" << p.name << "\" ;\n"
        << "\tpset:bank <" << bankUri() << "> ;\n"
        << "\tlv2:port [\n";
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        out << (i == 0 ? "" : "\t] , [\n") << "\t\tlv2:symbol \"" << kParameters[i].symbol
            << "\" ;\n"
            << "\t\tpset:value " << decimal(p.values[i]) << "\n";
    out << "\t] .\n";
}

template <typename Write> bool writeFile(const std::filesystem::path& path, Write write) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write(out);
    out.close();
    if (!out)
        std::fprintf(stderr, "generate_ttl: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_ttl BUNDLE_DIR BINARY\n");
        return 2;
    }
    const std::filesystem::path bundle = argv[1];
    const std::string binary = argv[2];
    std::error_code error;
    std::filesystem::create_directories(bundle / "presets", error);
    bool ok =
        writeFile(bundle / "manifest.ttl", [&](std::ostream& o) { writeManifest(o, binary); });
    ok = writeFile(bundle / "mellix.ttl", [](std::ostream& o) { writeTtl(o); }) && ok;
    for (const FactoryPreset& p : kFactoryPresets)
        ok = writeFile(bundle / "presets" / (std::string(p.slug) + ".ttl"),
                       [&](std::ostream& o) { writePreset(o, p); }) &&
             ok;
    return ok ? 0 : 1;
}
