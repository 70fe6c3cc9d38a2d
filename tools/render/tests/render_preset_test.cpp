// Parameters by name and presets through the built renderer: what it saves is
// the plug-in's real state in the form a DAW imports, what it reads restores
// that state byte for byte, and foreign or damaged files are refused.
#include "abi/presets/fx_preset.h"
#include "render_test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace mellix::render::test {
namespace {

using abi::FxKind;
using abi::FxPreset;
using abi::readFxPreset;
using abi::writeFxPreset;
using Bytes = std::vector<std::uint8_t>;

// Parameter indices paired with values. kSetArgs gives the same three on the command line, so
// directChunk(kValues) is the state expected of a run with those options.
const std::vector<std::pair<int, float>> kValues{{0, 0.3f}, {1, 0.6f}, {2, 0.9f}};
// Names in other cases and an index, as a user may type them.
const std::vector<std::string> kSetArgs{"--set",      "mellix=0.3", "--set",
                                        "OUTPUT=0.6", "--set",      "2=0.9"};

std::vector<std::string> withSets(std::vector<std::string> args) {
    // The options go in front so that the file arguments stay last: two paths become six --set
    // words followed by those two paths.
    args.insert(args.begin(), kSetArgs.begin(), kSetArgs.end());
    return args;
}

TEST(RenderPreset, SavedFilesHoldThePluginsStateAndRestoreIt) {
    ScratchDir dir;
    // The reference for the comparisons below comes from directChunk, not from a file the tool
    // itself saved.
    const Bytes state = directChunk(kValues);
    // Three parameters at four bytes a float make 12. withChunkValue relies on the same layout.
    ASSERT_EQ(state.size(), 12u);
    for (const char* name : {"saved.fxp", "saved.fxb", "saved.bin"}) {
        SCOPED_TRACE(name);
        const std::string saved = dir / name;
        ToolResult r = runTool(withSets({"--save-preset", saved}));
        ASSERT_EQ(r.status, 0) << r.err;

        // Restore, then save the state raw and in the same form again.
        const std::string raw = dir / "restored.bin";
        // "saved" has five characters, so substr(5) leaves the extension: "saved.fxb" gives
        // "again.fxb". The extension selects the form that is written, so it must match for the
        // byte comparison below.
        const std::string again = dir / (std::string("again") + std::string(name).substr(5));
        r = runTool({"--preset", saved, "--save-preset", raw});
        ASSERT_EQ(r.status, 0) << r.err;
        // A .bin file is the bare chunk, so this checks the restored state whatever form it was
        // read from.
        EXPECT_EQ(readBytes(raw), state);
        r = runTool({"--preset", saved, "--save-preset", again});
        ASSERT_EQ(r.status, 0) << r.err;
        // This covers the bytes around the chunk as well: reading a file and saving it in the same
        // form must change nothing.
        EXPECT_EQ(readBytes(again), readBytes(saved));
    }
    const FxPreset program = readFxPreset(readBytes(dir / "saved.fxp"));
    EXPECT_EQ(program.kind, FxKind::ProgramChunk);
    // The id packs the characters 'mell' with the first in the highest byte: 0x6D is 'm', 0x65 is
    // 'e' and 0x6C is 'l'.
    EXPECT_EQ(program.fxId, 0x6D656C6C);
    EXPECT_EQ(program.program.name, "Default");
    EXPECT_EQ(program.chunk, state);
    const FxPreset bank = readFxPreset(readBytes(dir / "saved.fxb"));
    EXPECT_EQ(bank.kind, FxKind::BankChunk);
    EXPECT_EQ(bank.chunk, state);
    EXPECT_EQ(readBytes(dir / "saved.bin"), state);
}

TEST(RenderPreset, ParameterListFilesRestoreTheirValues) {
    ScratchDir dir;
    FxPreset program;
    program.kind = FxKind::ProgramParams;
    program.fxId = 0x6D656C6C;
    program.program = {"Listed", {0.3f, 0.6f, 0.9f}};
    FxPreset bank;
    bank.kind = FxKind::BankPrograms;
    bank.fxId = 0x6D656C6C;
    bank.formatVersion = 2;
    bank.currentProgram = 1; // the plug-in has one program: this one is restored
    // currentProgram counts from zero, so 1 picks "Listed". "Other" holds different values, so
    // restoring the first program instead would fail the comparison with state.
    bank.programs = {{"Other", {1.0f, 0.0f, 0.0f}}, {"Listed", {0.3f, 0.6f, 0.9f}}};
    const Bytes state = directChunk(kValues);
    // Both files list parameter values and hold no chunk, yet restoring them must lead to the same
    // 12 bytes as setting the parameters.
    for (const auto& [name, preset] :
         {std::pair{"list.fxp", program}, std::pair{"list.fxb", bank}}) {
        SCOPED_TRACE(name);
        writeBytes(dir / name, writeFxPreset(preset));
        const ToolResult r = runTool({"--preset", dir / name, "--save-preset", dir / "state.bin"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBytes(dir / "state.bin"), state);
    }
}

TEST(RenderPreset, PresetRenderEqualsSettingTheParameters) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 9000, 48000, 3), false);
    ASSERT_EQ(runTool(withSets({"--save-preset", dir / "p.fxp"})).status, 0);
    ToolResult r = runTool(withSets({dir / "in.wav", dir / "set.wav"}));
    ASSERT_EQ(r.status, 0) << r.err;
    r = runTool({"--preset", dir / "p.fxp", dir / "in.wav", dir / "preset.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "preset.wav"), readBytes(dir / "set.wav"));
    // A render with default values has to differ. Without this check, the equality above would
    // also hold if both runs ignored their settings.
    r = runTool({dir / "in.wav", dir / "default.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readBytes(dir / "default.wav"), readBytes(dir / "set.wav"));
}

TEST(RenderPreset, InfoShowsTheStateAfterPresetAndSettings) {
    // Checking a preset: --info reports what the plug-in shows once the
    // preset is restored and the settings applied, and still saves.
    ScratchDir dir;
    // 0.25 is exact in binary, so it passes through the preset's float unchanged and prints as
    // 0.250000.
    ASSERT_EQ(runTool({"--set", "Mellix=0.25", "--save-preset", dir / "p.fxp"}).status, 0);
    const std::string row = "\"Mellix\"   label \"\"  display \"0.250000\"  value 0.25\n";
    // No --set is given here, so the 0.25 in the row can come only from the preset.
    ToolResult r = runTool({"--preset", dir / "p.fxp", "--info"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(row), std::string::npos) << r.out;
    r = runTool(withSets({"--info", "--save-preset", dir / "state.bin"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"Output\"   label \"\"  display \"0.600000\""), std::string::npos)
        << r.out;
    EXPECT_EQ(readBytes(dir / "state.bin"), directChunk(kValues));
}

// The saved .fxp with one value of its chunk (its last 12 bytes, three
// little-endian floats) replaced.
Bytes withChunkValue(const Bytes& fxp, std::size_t index, float value) {
    // Works on a copy, so the good file can serve the next case. The index must be 0 to 2 and the
    // file must end in the 12-byte chunk.
    Bytes b = fxp;
    // Index 1 writes at size - 8, the middle float. memcpy uses the host's byte order, which
    // matches the chunk on a little-endian machine.
    std::memcpy(b.data() + b.size() - 12 + 4 * index, &value, sizeof value);
    return b;
}

// make is a plain function pointer, so the lambdas below cannot capture and get the good file as
// their argument. The extension in file decides how the bytes are read; message is a part of the
// expected error text.
struct Refusal {
    const char* name;
    const char* file;
    Bytes (*make)(const Bytes& goodFxp);
    const char* message;
};

TEST(RenderPreset, ForeignTruncatedAndMalformedFilesAreRefused) {
    ScratchDir dir;
    writeWav(dir / "in.wav", makeTestAudio(2, 1000, 44100, 1), false);
    ASSERT_EQ(runTool(withSets({"--save-preset", dir / "good.fxp"})).status, 0);
    // The cases start from a file the tool wrote itself, so the damage a case adds is the reason
    // for its refusal.
    const Bytes good = readBytes(dir / "good.fxp");
    const Refusal cases[] = {
        {"foreign id", "foreign.fxp",
         [](const Bytes& g) {
             // Bytes 16 to 19 hold the plug-in id, so this turns 'mell' into 'aell' and leaves the
             // rest valid.
             Bytes b = g;
             b[16] = 'a';
             return b;
         },
         "is for another plug-in"},
        {"truncated", "short.fxp", [](const Bytes& g) { return Bytes(g.begin(), g.end() - 1); },
         "truncated"},
        {"truncated header", "header.fxp",
         [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 10); }, "truncated"},
        {"wrong magic", "magic.fxp",
         [](const Bytes& g) {
             Bytes b = g;
             b[0] = 'X';
             return b;
         },
         "wrong magic"},
        {"unknown type", "type.fxp",
         [](const Bytes& g) {
             // Bytes 8 to 11 hold the type code. 'FPCh', a program with a chunk, becomes 'FPC?',
             // while the magic at byte 0 stays right.
             Bytes b = g;
             b[11] = '?';
             return b;
         },
         "unknown preset type"},
        {"trailing bytes", "long.fxp",
         [](const Bytes& g) {
             // The sizes in the header still describe the shorter file, so the extra byte belongs
             // to nothing.
             Bytes b = g;
             b.push_back(0);
             return b;
         },
         "malformed"},
        {"raw chunk of the wrong size", "state.bin", [](const Bytes&) { return Bytes(11, 0); },
         "wrong size"},
        {"parameter count not the plug-in's", "two.fxp",
         [](const Bytes&) {
             // The file is well formed and has the right id; it fails only against the plug-in's
             // own parameter count.
             FxPreset p;
             p.kind = FxKind::ProgramParams;
             p.fxId = 0x6D656C6C;
             p.program.params = {0.5f, 0.5f};
             return writeFxPreset(p);
         },
         "holds 2 parameter values; the plug-in has 3"},
        {"parameter value not a number", "nan.fxp",
         [](const Bytes&) {
             // Listed values are checked against the normalised range, so a NaN gets a different
             // message here than it does inside a chunk.
             FxPreset p;
             p.kind = FxKind::ProgramParams;
             p.fxId = 0x6D656C6C;
             p.program.params = {std::nanf(""), 0.5f, 0.5f};
             return writeFxPreset(p);
         },
         "value nan for parameter Mellix is outside the normalised range"},
        {"chunk value not a number", "nan-chunk.fxp",
         [](const Bytes& g) { return withChunkValue(g, 0, std::nanf("")); },
         "value nan for parameter Mellix is not a finite number"},
        {"chunk value infinite", "inf-chunk.fxp",
         [](const Bytes& g) { return withChunkValue(g, 2, HUGE_VALF); },
         "value inf for parameter Dry/Wet is not a finite number"},
        {"raw chunk value not a number", "nan.bin",
         [](const Bytes& g) {
             // Cutting out the last 12 bytes gives a raw chunk without its header. The NaN is
             // negative, yet the message must say "nan" without a sign.
             const Bytes chunk = withChunkValue(g, 1, -std::nanf(""));
             return Bytes(chunk.end() - 12, chunk.end());
         },
         "value nan for parameter Output is not a finite number"},
        {"raw chunk value infinite", "inf.bin",
         [](const Bytes& g) {
             // Unlike the NaN above, an infinity keeps its sign in the message.
             const Bytes chunk = withChunkValue(g, 0, -HUGE_VALF);
             return Bytes(chunk.end() - 12, chunk.end());
         },
         "value -inf for parameter Mellix is not a finite number"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / c.file, c.make(good));
        // Real input and output paths are given, so the refused preset is all that stops a render,
        // and out.wav must not appear.
        const ToolResult r = runTool({"--preset", dir / c.file, dir / "in.wav", dir / "out.wav"});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << "message names the file: " << r.err;
        EXPECT_FALSE(exists(dir / "out.wav"));
    }
}

} // namespace
} // namespace mellix::render::test
