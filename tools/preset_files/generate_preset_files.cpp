// Writes the factory presets as the files VST3 and VST 2.4 hosts load, from
// the model's preset table: <VST3_DIR>/<name>.vstpreset (the component state
// in a 'Comp' chunk) and <VST2_DIR>/<name>.fxp (a program in chunk form).
// Both carry the same 12-byte state the plug-ins hand out. Also writes
// VST3_DIR/../table.txt, one "name=mellix,output,drywet" line per preset, for
// the host tests that check a host's view of them.
// The build empties both folders first and installs them whole, so they hold
// the table's presets and no others.
// Usage: generate_preset_files VST3_DIR VST2_DIR
#include "abi/bytes/byte_order.h"
#include "abi/presets/fx_preset.h"
#include "model/identity.h"
#include "model/parameters.h"
#include "model/presets.h"
#include "model/state_codec.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace mellix;
using Bytes = std::vector<unsigned char>;

void text(Bytes& out, const char* s, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<unsigned char>(s[i]));
}

// .vstpreset fields are little-endian.
template <typename T> void little(Bytes& out, T value) {
    out.resize(out.size() + sizeof(T));
    abi::storeLittleEndian(value, out.data() + out.size() - sizeof(T));
}

// Header (48 bytes), the 'Comp' chunk, then the chunk list with its one entry.
Bytes vstPreset(const StateChunk& state) {
    constexpr std::uint64_t kHeaderSize = 48;
    Bytes out;
    text(out, "VST3", 4);
    little<std::uint32_t>(out, 1); // format version
    text(out, kVst3ClassIdText, 32);
    little<std::uint64_t>(out, kHeaderSize + state.size()); // where the list starts
    out.insert(out.end(), state.begin(), state.end());
    text(out, "List", 4);
    little<std::uint32_t>(out, 1);
    text(out, "Comp", 4);
    little<std::uint64_t>(out, kHeaderSize);
    little<std::uint64_t>(out, state.size());
    return out;
}

// 'FPCh': the program's name and the plug-in's chunk. The count field holds
// the number of parameters, as hosts write it for a program chunk.
static_assert(kMaxPresetNameLength < abi::kFxProgramNameSize, "a name and its NUL fit");

Bytes fxpProgramChunk(const FactoryPreset& preset, const StateChunk& state) {
    abi::FxPreset fxp;
    fxp.kind = abi::FxKind::ProgramChunk;
    fxp.fxId = kVst2UniqueId;
    fxp.fxVersion = kVendorVersion;
    fxp.chunkCount = kNumParameters;
    fxp.program.name = preset.name;
    fxp.chunk.assign(state.begin(), state.end());
    return abi::writeFxPreset(fxp);
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        std::fprintf(stderr, "generate_preset_files: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_preset_files VST3_DIR VST2_DIR\n");
        return 2;
    }
    const std::filesystem::path vst3 = argv[1], vst2 = argv[2];
    std::error_code error;
    std::filesystem::create_directories(vst3, error);
    std::filesystem::create_directories(vst2, error);
    std::ofstream table(vst3.parent_path() / "table.txt", std::ios::trunc);
    table.precision(9);
    for (const FactoryPreset& p : kFactoryPresets)
        table << p.name << '=' << p.values[0] << ',' << p.values[1] << ',' << p.values[2] << '\n';
    table.close();
    bool ok = static_cast<bool>(table);
    for (const FactoryPreset& p : kFactoryPresets) {
        const StateChunk state = encodeState(p.values);
        ok = writeFile(vst3 / (std::string(p.name) + ".vstpreset"), vstPreset(state)) && ok;
        ok = writeFile(vst2 / (std::string(p.name) + ".fxp"), fxpProgramChunk(p, state)) && ok;
    }
    return ok ? 0 : 1;
}
