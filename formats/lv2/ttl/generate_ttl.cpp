// Writes the bundle's mellix.ttl from the model's parameter table and
// identity, so that the ports LV2 hosts see cannot drift from the plug-in.
// Usage: generate_ttl OUTPUT
#include "formats/lv2/ports.h"
#include "model/identity.h"
#include "model/parameters.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <ios>
#include <sstream>
#include <string>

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

void writeControlPort(std::ostream& out, const ParameterInfo& p, std::uint32_t index) {
    out << "\t\ta lv2:InputPort ,\n"
        << "\t\t\tlv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol \"" << p.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << p.name << "\" ;\n"
        << "\t\trdfs:comment \"" << p.comment << "\" ;\n"
        << "\t\tlv2:default " << decimal(p.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << decimal(p.minimum) << " ;\n"
        << "\t\tlv2:maximum " << decimal(p.maximum) << "\n";
}

void writeAudioPort(std::ostream& out, const lv2::AudioPortInfo& p) {
    out << "\t\ta " << (p.input ? "lv2:InputPort" : "lv2:OutputPort") << " ,\n"
        << "\t\t\tlv2:AudioPort ;\n"
        << "\t\tlv2:index " << static_cast<std::uint32_t>(p.index) << " ;\n"
        << "\t\tlv2:symbol \"" << p.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << p.name << "\" ;\n"
        << "\t\trdfs:comment \"" << p.comment << "\"\n";
}

void writeTtl(std::ostream& out) {
    out << "# Mellix: a stereo effect that softens fast movement in a signal.\n"
           "# Generated from the plug-in's parameter table; do not edit. The control\n"
           "# ports sit at the indices of the VST 2.4 parameters, with the same names,\n"
           "# ranges and defaults; port symbols never change.\n"
           "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "\n";
    out << "<" << kLv2Uri << "#project>\n"
        << "\ta doap:Project ;\n"
        << "\tdoap:name \"" << kEffectName << "\" ;\n"
        << "\tdoap:license <http://opensource.org/licenses/MIT> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Organization ;\n"
        << "\t\tfoaf:name \"" << kVendorString << "\"\n"
        << "\t] .\n\n";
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
    out << "\t] .\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_ttl OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    writeTtl(out);
    out.close();
    if (!out) {
        std::fprintf(stderr, "generate_ttl: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
