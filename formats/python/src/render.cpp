/*
 * Turns what a Python caller passes in into checked model input, and runs the model over a whole
 * signal. Names, numbers, preset names and state bytes are each tested here, and a refusal is
 * thrown as InputError with a text that quotes the bad input or lists the accepted names. State
 * bytes take several routes by their form but end in one finite check and one restore. For
 * rendering, the change list has to pass through orderedChanges first, because render walks it
 * forward once, piece by piece, with a cursor that never goes back.
 */
#include "formats/python/render.h"

#include "abi/presets/fx_preset.h"
#include "formats/common/ieee_guard.h"
#include "formats/common/split_block.h"
#include "model/identity.h"
#include "model/presets.h"
#include "model/state_codec.h"
#include "model/value_policy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace mellix::python {

namespace {

// Pieces of at most this many frames, so that a frame count fits the model's
// 32-bit calls; the output does not depend on where a piece ends.
constexpr std::int64_t kMaxPiece = 1 << 16;

// Folds only ASCII A to Z, without the locale, so the bytes of a UTF-8 name pass through
// unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The size test comes first because std::equal takes no end for b and would otherwise read past a
// shorter one.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The shortest text that reads back as the same double, as Python prints it.
std::string numberText(double value) {
    // The longest shortest-form double has 24 characters, so 32 are enough and the error code
    // needs no test. to_chars writes no terminator, hence the string is built from the two ends.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string knownParameters() {
    std::string names;
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        names += std::string(i == 0 ? "" : ", ") + kPythonParameterNames[i] + " (" +
                 kParameters[i].name + ")";
    return names;
}

// The text in what opens the error message, so one check serves each source of values. The result
// is dereferenced untested, which relies on restoreState accepting a chunk that encodeState has
// just made.
ParameterValues finiteValues(const ParameterValues& values, const ParameterValues& current,
                             const char* what) {
    for (float v : values)
        if (!std::isfinite(v))
            throw InputError(std::string(what) + " holds a value that is not a finite number");
    // Through the model's restore, so that a state sets what every format sets.
    const StateChunk chunk = encodeState(values);
    return *restoreState(chunk.data(), chunk.size(), current);
}

// The next change of an ordered list, as processSplit asks for it.
struct ChangeCursor {
    // Must be sorted by frame: only the change at next is looked at, so an earlier frame further
    // back would be applied late.
    std::span<const Change> changes;
    std::int64_t offset; // the piece's first frame in the whole signal
    std::int64_t pieceFrames;
    // Counts over the whole signal and is not reset between pieces; render moves only offset and
    // pieceFrames.
    std::size_t next = 0;

    std::optional<std::int32_t> nextFrame() const {
        if (next >= changes.size())
            return std::nullopt;
        const std::int64_t at = changes[next].frame - offset;
        // A change beyond this piece stays pending. With pieces of 65536 frames, one at frame
        // 70000 gives nothing in the first piece and 70000 - 65536 = 4464 in the second; one at
        // 65536 itself becomes frame 0 of the second.
        if (at >= pieceFrames)
            return std::nullopt;
        return static_cast<std::int32_t>(std::max<std::int64_t>(at, 0));
    }
    void applyNext(Processor& processor) {
        processor.setParameter(changes[next].index, changes[next].value);
        ++next;
    }
};

} // namespace

// All spellings of one parameter are tried before the next parameter, so the lowest matching index
// wins. Names ignore ASCII case, but an index given as text must match exactly: "0" is accepted,
// "00" is not.
std::int32_t parameterIndex(std::string_view name) {
    for (std::int32_t i = 0; i < kNumParameters; ++i) {
        const ParameterInfo& p = kParameters[static_cast<std::size_t>(i)];
        if (sameText(name, kPythonParameterNames[static_cast<std::size_t>(i)]) ||
            sameText(name, p.name) || sameText(name, p.symbol) ||
            sameText(name, kWebParameterNames[static_cast<std::size_t>(i)]) ||
            name == std::to_string(i))
            return i;
    }
    throw InputError("unknown parameter '" + std::string(name) + "' (the parameters are " +
                     knownParameters() + ")");
}

// The index must already be valid, as parameterIndex returns it, since both tables are read
// without a range check.
float checkedValue(std::int32_t index, double value) {
    const ParameterInfo& p = kParameters[static_cast<std::size_t>(index)];
    const char* name = kPythonParameterNames[static_cast<std::size_t>(index)];
    // Tested before the range because NaN compares false with both limits and would slip through
    // there.
    if (!std::isfinite(value))
        throw InputError(std::string("value for parameter ") + name + " is not a finite number");
    // The range is tested on the double, before it is narrowed to float, so a value just above 1
    // is refused and not rounded down to 1.
    if (value < p.minimum || value > p.maximum)
        throw InputError("value " + numberText(value) + " for parameter " + name +
                         " is outside the normalised range 0 to 1");
    // Inside the range the value policy keeps the float as it is.
    return *heldToRange(index, static_cast<double>(static_cast<float>(value)));
}

// usableSampleRate decides and supplies the float; the message prints the double as the caller
// gave it.
float checkedRate(double rate) {
    const std::optional<float> usable = usableSampleRate(rate);
    if (!usable)
        throw InputError("sample rate " + numberText(rate) +
                         " is refused: it must be a positive, finite number of frames a second");
    return *usable;
}

// Returns a copy of the preset's values. The list of slugs is built only when the lookup fails.
ParameterValues factoryPresetValues(std::string_view text) {
    const FactoryPreset* preset = findFactoryPreset(text);
    if (preset == nullptr) {
        std::string names;
        for (const FactoryPreset& p : kFactoryPresets)
            names += std::string(names.empty() ? "" : ", ") + p.slug;
        throw InputError("no factory preset has the name or slug '" + std::string(text) +
                         "' (the presets are " + names + ")");
    }
    return preset->values;
}

// Bytes that do not start like an .fxp file must be a bare chunk of exactly kChunkSize. A preset
// file yields either a parameter list or a chunk, and both end in finiteValues with the caller's
// current values.
ParameterValues stateValues(std::span<const std::uint8_t> bytes, const ParameterValues& current) {
    if (!abi::startsLikeFxPreset(bytes)) {
        if (bytes.size() != kChunkSize)
            throw InputError("a state is " + std::to_string(kChunkSize) +
                             " bytes or an .fxp file; these are " + std::to_string(bytes.size()) +
                             " bytes");
        return finiteValues(*storedValues(bytes.data(), bytes.size()), current, "the state");
    }
    abi::FxPreset preset;
    // Turns the reader's own error into InputError, so callers meet one error type for bad bytes.
    try {
        preset = abi::readFxPreset(bytes);
    } catch (const abi::FxPresetError& e) {
        throw InputError(std::string("the preset file is refused: ") + e.what());
    }
    if (preset.fxId != kVst2UniqueId)
        throw InputError("the preset file is for another plug-in (its id is " +
                         abi::fxp::detail::codeText(static_cast<std::uint32_t>(preset.fxId)) + ")");
    const auto fromParams = [&](const abi::FxProgram& program) {
        // The count must match exactly because the copy below fills an array of fixed size.
        if (program.params.size() != static_cast<std::size_t>(kNumParameters))
            throw InputError("the preset file holds " + std::to_string(program.params.size()) +
                             " parameter values, not " + std::to_string(kNumParameters));
        ParameterValues values{};
        std::copy(program.params.begin(), program.params.end(), values.begin());
        return finiteValues(values, current, "the preset file");
    };
    switch (preset.kind) {
    case abi::FxKind::ProgramParams:
        return fromParams(preset.program);
    case abi::FxKind::BankPrograms: {
        // An empty bank has to stop here: last would be -1, and clamp needs its upper limit to be
        // no lower than 0.
        if (preset.programs.empty())
            throw InputError("the preset bank holds no programs");
        // The stored program number is clamped, not refused: in a bank of 4, number 9 picks
        // program 3 and -1 picks program 0.
        const auto last = static_cast<std::int32_t>(preset.programs.size()) - 1;
        return fromParams(
            preset.programs[static_cast<std::size_t>(std::clamp(preset.currentProgram, 0, last))]);
    }
    // Both chunk kinds leave the switch and share the size check and decoding below.
    case abi::FxKind::ProgramChunk:
    case abi::FxKind::BankChunk:
        break;
    }
    if (preset.chunk.size() != kChunkSize)
        throw InputError("the preset file's chunk is " + std::to_string(preset.chunk.size()) +
                         " bytes, not " + std::to_string(kChunkSize));
    return finiteValues(*storedValues(preset.chunk.data(), preset.chunk.size()), current,
                        "the preset file");
}

// With zero frames any change is refused, as no frame lies inside the signal.
std::vector<Change> orderedChanges(std::vector<Change> changes, std::int64_t frames) {
    for (const Change& c : changes)
        if (c.frame < 0 || c.frame >= frames)
            throw InputError("a change at frame " + std::to_string(c.frame) +
                             " is outside the signal, which is " + std::to_string(frames) +
                             " frames");
    // Stable, so changes at the same frame keep the order they were given in and the last one for
    // a parameter wins.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.frame < b.frame; });
    return changes;
}

template <typename Sample>
void render(Processor& processor, const Sample* inLeft, const Sample* inRight, Sample* outLeft,
            Sample* outRight, std::int64_t frames, float sampleRate,
            std::span<const Change> changes) {
    const formats::ScopedIeeeArithmetic ieee;
    // Made once outside the loop, so that its position in the list carries over from piece to
    // piece.
    ChangeCursor cursor{changes, 0, 0};
    // 150000 frames run as pieces of 65536, 65536 and 18928. Zero frames run no piece at all.
    for (std::int64_t done = 0; done < frames; done += kMaxPiece) {
        const std::int64_t n = std::min(kMaxPiece, frames - done);
        cursor.offset = done;
        cursor.pieceFrames = n;
        formats::processSplit(processor, inLeft + done, inRight + done, outLeft + done,
                              outRight + done, static_cast<std::int32_t>(n), sampleRate, cursor);
    }
    // Changes are inside the signal (orderedChanges), so none is left over.
}

// The template's body is visible only in this source file, so other files can link to just the
// sample types instantiated here.
template void render<float>(Processor&, const float*, const float*, float*, float*, std::int64_t,
                            float, std::span<const Change>);
template void render<double>(Processor&, const double*, const double*, double*, double*,
                             std::int64_t, float, std::span<const Change>);

} // namespace mellix::python
