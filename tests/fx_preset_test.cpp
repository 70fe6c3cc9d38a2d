// The .fxp/.fxb format on its own: the exact bytes of a written file, every
// variant read back as written, and damaged files refused.
#include "abi/presets/fx_preset.h"

#include <gtest/gtest.h>

namespace mellix::abi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ProgramChunkBytes spells these four bytes out by hand, so a change here needs the same change
// there.
constexpr std::int32_t kId = 0x6D656C6C; // 'mell'

// The name and the 12 chunk bytes are repeated by hand or by size in the byte tests and the damage
// table, so their lengths can't change alone.
FxPreset programChunk() {
    FxPreset p;
    p.kind = FxKind::ProgramChunk;
    p.fxId = kId;
    p.fxVersion = 1;
    p.chunkCount = 3;
    p.program.name = "Default";
    p.chunk = {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F};
    return p;
}

// The negative zero is there for its sign bit, which ordinary float comparison would not miss if
// it were lost.
FxPreset programParams() {
    FxPreset p;
    p.kind = FxKind::ProgramParams;
    p.fxId = kId;
    p.fxVersion = 7;
    p.program = {"Soft", {0.25f, 1.0f, -0.0f}};
    return p;
}

// The round trip compares currentProgram too, so only version 2 gets a nonzero value and version 1
// stays at 0.
FxPreset bankPrograms(std::int32_t formatVersion) {
    FxPreset p;
    p.kind = FxKind::BankPrograms;
    p.fxId = kId;
    p.fxVersion = 2;
    p.formatVersion = formatVersion;
    p.currentProgram = formatVersion == 2 ? 1 : 0;
    p.programs = {{"One", {0.1f, 0.2f, 0.3f}}, {"Two", {0.4f, 0.5f, 0.6f}}};
    return p;
}

// Starts from programChunk, so id, plug-in version and data follow any change there. The count and
// the name are reset because expectSame compares them for banks as well.
FxPreset bankChunk() {
    FxPreset p = programChunk();
    p.kind = FxKind::BankChunk;
    p.formatVersion = 2;
    p.chunkCount = 0;
    p.program.name.clear();
    return p;
}

void appendBigEndian(Bytes& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    // The pointer is taken after the resize, which may have moved the buffer.
    storeBigEndian(value, out.data() + out.size() - 4);
}

TEST(FxPreset, ProgramChunkBytes) {
    Bytes expected{'C', 'c', 'n', 'K'};
    // Five 4-byte fields, the 28-byte name, the 4-byte chunk size and 12 data bytes: 20 + 28 + 4 +
    // 12 = 64.
    appendBigEndian(expected, 64); // everything after this field
    expected.insert(expected.end(), {'F', 'P', 'C', 'h'});
    appendBigEndian(expected, 1); // format version
    expected.insert(expected.end(), {'m', 'e', 'l', 'l'});
    appendBigEndian(expected, 1); // plug-in version
    appendBigEndian(expected, 3); // numParams
    // The initializer zeroes the array beyond the text, so the padding of the name field is
    // compared too.
    const char name[28] = "Default";
    expected.insert(expected.end(), name, name + 28);
    appendBigEndian(expected, 12); // chunk size
    const Bytes chunk = programChunk().chunk;
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(writeFxPreset(programChunk()), expected);
}

TEST(FxPreset, ParameterValuesAreBigEndianFloats) {
    const Bytes bytes = writeFxPreset(programParams());
    ASSERT_EQ(bytes.size(), 56u + 3 * 4);
    // The size field leaves out itself and the magic: 68 - 8 = 60.
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 8), (Bytes{0, 0, 0, 60}));
    // 0.25 has the bits 0x3E800000, so its byte 0x3E must come first; the last value is a lone
    // sign bit.
    EXPECT_EQ(Bytes(bytes.begin() + 56, bytes.end()),
              (Bytes{0x3E, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 0x80, 0, 0, 0}));
}

TEST(FxPreset, BankHeaderHoldsCurrentProgramInVersionTwo) {
    const Bytes bytes = writeFxPreset(bankPrograms(2));
    // Stops the test before the iterators below could run past the end of a short result.
    ASSERT_GE(bytes.size(), 160u);
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), (Bytes{'F', 'x', 'B', 'k'}));
    EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 32), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(Bytes(bytes.begin() + 156, bytes.begin() + 160), (Bytes{'C', 'c', 'n', 'K'}));
    // Each of the two programs is a full preset of its own, 56 header bytes and three floats,
    // giving 156 + 136 = 292.
    EXPECT_EQ(bytes.size(), 156u + 2 * (56 + 12));
}

// An ASSERT in here ends only this helper, in time to keep the loops from indexing past a shorter
// list; the calling test goes on.
void expectSame(const FxPreset& a, const FxPreset& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.fxId, b.fxId);
    EXPECT_EQ(a.fxVersion, b.fxVersion);
    EXPECT_EQ(a.formatVersion, b.formatVersion);
    EXPECT_EQ(a.currentProgram, b.currentProgram);
    EXPECT_EQ(a.chunk, b.chunk);
    EXPECT_EQ(a.chunkCount, b.chunkCount);
    EXPECT_EQ(a.program.name, b.program.name);
    ASSERT_EQ(a.program.params.size(), b.program.params.size());
    // Bits are compared because -0.0f == 0.0f holds, which would hide a lost sign.
    for (std::size_t i = 0; i < a.program.params.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.program.params[i]),
                  std::bit_cast<std::uint32_t>(b.program.params[i]));
    ASSERT_EQ(a.programs.size(), b.programs.size());
    for (std::size_t i = 0; i < a.programs.size(); ++i) {
        EXPECT_EQ(a.programs[i].name, b.programs[i].name);
        EXPECT_EQ(a.programs[i].params, b.programs[i].params);
    }
}

TEST(FxPreset, EveryVariantReadsBackAsWritten) {
    for (const FxPreset& p :
         {programChunk(), programParams(), bankPrograms(1), bankPrograms(2), bankChunk()}) {
        SCOPED_TRACE(static_cast<int>(p.kind));
        const Bytes bytes = writeFxPreset(p);
        EXPECT_TRUE(startsLikeFxPreset(bytes));
        const FxPreset back = readFxPreset(bytes);
        expectSame(back, p);
        // Writing the result again also catches differences in anything expectSame does not look
        // at.
        EXPECT_EQ(writeFxPreset(back), bytes);
    }
}

TEST(FxPreset, LongNamesKeepTwentySevenCharacters) {
    FxPreset p = programChunk();
    p.program.name = std::string(40, 'x');
    EXPECT_EQ(readFxPreset(writeFxPreset(p)).program.name, std::string(27, 'x'));
}

TEST(FxPreset, EveryTruncationIsRefused) {
    for (const FxPreset& p : {programChunk(), programParams(), bankPrograms(2), bankChunk()}) {
        const Bytes bytes = writeFxPreset(p);
        // Tries each length from the empty file to one byte short, so cuts that fall exactly
        // between two fields are included.
        for (std::size_t size = 0; size < bytes.size(); ++size)
            EXPECT_THROW(
                readFxPreset(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size))),
                FxPresetError)
                << "kind " << static_cast<int>(p.kind) << ", " << size << " bytes";
    }
}

// One byte of a freshly written file is replaced. The offset counts from the start of the file,
// and message is a part of the text the exception must carry.
struct Damage {
    const char* name;
    FxPreset (*make)();
    std::size_t offset;
    std::uint8_t value;
    const char* message;
};

TEST(FxPreset, DamagedFilesAreRefusedWithTheReason) {
    // Numbers are big-endian, so the last byte of a field is its low one: offset 59 turns the
    // chunk size 12 into 13 or 11. Offset 24 is the high byte of the parameter count, where 0xFF
    // makes it negative. Offsets from 156 on fall in the first program nested in the bank.
    const Damage cases[] = {
        {"wrong magic", programChunk, 0, 'X', "wrong magic"},
        {"unknown type", programChunk, 11, 'Z', "unknown preset type"},
        {"program version 2", programChunk, 15, 2, "unsupported format version"},
        {"bank version 3", bankChunk, 15, 3, "unsupported format version"},
        {"byte size too small", programChunk, 7, 20, "malformed"},
        {"byte size too large", programChunk, 7, 100, "truncated"},
        {"chunk size too large", programChunk, 59, 13, "truncated"},
        {"chunk size too small", programChunk, 59, 11, "malformed"},
        {"more parameters than held", programParams, 27, 4, "truncated"},
        {"negative parameter count", programParams, 24, 0xFF, "malformed"},
        {"bank program of another plug-in", +[] { return bankPrograms(2); }, 156 + 16, 'x',
         "another plug-in"},
        {"bank program not a list", +[] { return bankPrograms(2); }, 156 + 11, 'h', "not 'FxCk'"},
    };
    for (const Damage& d : cases) {
        Bytes bytes = writeFxPreset(d.make());
        // at() throws for an offset outside the file, and outside the try block, so a wrong table
        // entry can't pass as a refusal.
        bytes.at(d.offset) = d.value;
        try {
            readFxPreset(bytes);
            ADD_FAILURE() << d.name << ": accepted";
        } catch (const FxPresetError& e) {
            EXPECT_NE(std::string(e.what()).find(d.message), std::string::npos)
                << d.name << ": " << e.what();
        }
    }
}

TEST(FxPreset, TrailingBytesAreRefused) {
    Bytes bytes = writeFxPreset(programChunk());
    // The extra byte lies beyond the length the header states, while everything before it stays
    // valid.
    bytes.push_back(0);
    EXPECT_THROW(readFxPreset(bytes), FxPresetError);
}

} // namespace
} // namespace mellix::abi
