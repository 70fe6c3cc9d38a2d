// libFuzzer target: the renderer's preset reader, as --preset uses it, on a
// plug-in that keeps its state as the Mellix builds do (three values in a
// 12-byte chunk, held to 0..1 on restore). The first byte picks how the file
// is named (.fxp, .fxb, or a raw chunk) and how the plug-in keeps programs;
// the rest is the file. A restore either refuses the file or leaves every
// parameter finite and within 0..1; a file the preset format reads writes
// back to bytes that read the same.
#include "abi/presets/fx_preset.h"
#include "finding_report.h"
#include "hosting/common/hosted_plugin.h"
#include "hosting/common/program_bank.h"
#include "media/preset_io.h"
#include "model/identity.h"
#include "model/parameters.h"
#include "model/state_codec.h"
#include "render/render_error.h"

#include <algorithm>
#include <span>
#include <string>

namespace mellix::fuzz {
namespace {

using hosting::HostedPlugin;
using hosting::ProgramBank;

// Plays the plug-in for the preset loader: one object is both the HostedPlugin and its own
// ProgramBank, so either route reaches the same values. All programs share one set of parameter
// values, as selecting a program changes just its number. The processing overrides are empty
// because no audio is run here.
class ModelPlugin final : public HostedPlugin, public ProgramBank {
  public:
    ModelPlugin(bool chunks, int programs)
        : HostedPlugin("fuzzed"), chunks(chunks), programCount(programs) {}
    hosting::PluginFormat format() const override { return hosting::PluginFormat::Vst2; }
    std::string pluginId() const override { return "mell"; }
    std::string name() const override { return "Mellix"; }
    hosting::PluginIdentity identity() const override { return {}; }
    int numInputs() const override { return 2; }
    int numOutputs() const override { return 2; }
    int numParameters() const override { return kNumParameters; }
    std::string parameterName(int index) const override { return kParameters.at(index).name; }
    std::string parameterLabel(int) const override { return {}; }
    std::string parameterDisplay(int) const override { return {}; }
    float parameter(int index) const override { return values.at(index); }
    // Stores the value without limiting it, so that a file's 1.5 stays 1.5 and the range check
    // after loading can see it. at() throws for a bad index instead of writing past the values.
    void setParameter(int index, float value) override { values.at(index) = value; }
    bool keepsState() const override { return chunks; }
    std::vector<std::uint8_t> state() const override {
        const StateChunk chunk = encodeState(values);
        return {chunk.begin(), chunk.end()};
    }
    // When decodeState gives no result the old values stay whole, so refused bytes never leave a
    // partly restored state.
    void setState(std::span<const std::uint8_t> bytes) override {
        if (const auto restored = decodeState(bytes.data(), bytes.size()))
            values = *restored;
    }
    ProgramBank* programs() override { return this; }
    std::vector<std::uint8_t> programState() const override { return state(); }
    void setProgramState(std::span<const std::uint8_t> bytes) override { setState(bytes); }
    std::int32_t presetId() const override { return kVst2UniqueId; }
    std::int32_t presetVersion() const override { return 1; }
    int numPrograms() const override { return programCount; }
    int currentProgram() const override { return program; }
    void setProgram(int p) override {
        // With 0 programs the upper bound is still 1, so program 0 may be selected; with 4
        // programs 0 to 3 may be.
        if (p < 0 || p >= std::max(programCount, 1))
            finding("a program outside the plug-in's range was selected");
        program = p;
    }
    std::string programName() const override { return {}; }
    void setProgramName(const std::string& text) override {
        if (text.size() > abi::kFxProgramNameSize)
            finding("a program name longer than the file holds");
    }
    std::string missingPath(bool) const override { return {}; }

  protected:
    void startProcessing(double, int, bool) override {}
    void stopProcessing() override {}
    void processBlock(float**, float**, int) override {}
    void processBlock(double**, double**, int) override {}

  private:
    bool chunks;
    int programCount;
    int program = 0;
    ParameterValues values = defaultParameterValues();
};

// Reads the bytes, writes them out and reads that back. Bytes the format refuses on the first read
// have nothing to compare, so they end the check quietly.
void checkRoundTrip(std::span<const std::uint8_t> bytes) {
    abi::FxPreset first;
    try {
        first = abi::readFxPreset(bytes);
    } catch (const abi::FxPresetError&) {
        return;
    }
    const std::vector<std::uint8_t> written = abi::writeFxPreset(first);
    // This read stands outside the try on purpose: bytes the writer itself produced must be
    // readable, so an FxPresetError here escapes and ends the run as a crash.
    const abi::FxPreset second = abi::readFxPreset(written);
    // Compares written bytes rather than the presets themselves, so a NaN in a file, which is
    // unequal to itself, raises no false finding.
    if (abi::writeFxPreset(second) != written)
        finding("a preset read, written and read again changed");
}

} // namespace
} // namespace mellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mellix::fuzz;
    // The selector byte must exist before it is read, and size - 1 below would wrap round for an
    // empty input.
    if (size < 1)
        return 0;
    const std::uint8_t how = data[0];
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    static const char* const kNames[] = {"fuzzed.fxp", "fuzzed.fxb", "fuzzed.bin", "fuzzed"};
    // Bits 0 and 1 pick the name, bit 2 turns state keeping off, and the bits above give 0, 1 or 4
    // programs. For example 21 means fuzzed.fxb, no chunks, and 21 >> 3 = 2, hence 4 programs.
    ModelPlugin plugin((how & 4) == 0, (how >> 3) % 3 == 2 ? 4 : (how >> 3) % 3);
    try {
        mellix::render::loadPresetBytes(plugin, file, kNames[how & 3]);
    } catch (const mellix::render::RenderError&) {
        // The loader can refuse a file that the format reader accepts, so the round trip is
        // checked on this path too. Exceptions of other types are not caught here.
        checkRoundTrip(file);
        return 0;
    }
    for (int i = 0; i < plugin.numParameters(); ++i) {
        const float value = plugin.parameter(i);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // reported as well.
        if (!(value >= 0.0f && value <= 1.0f))
            finding("a restored preset left a parameter outside 0..1 or not a number");
    }
    checkRoundTrip(file);
    return 0;
}
