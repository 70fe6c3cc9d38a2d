/*
 * Runs blocks and applies scheduled parameter changes at their frames. setParameterAt() keeps
 * `scheduled` sorted, while `position` and `nextScheduled` mark how far processing has come.
 * split() either hands the whole block over with its changes or cuts it where they fall. start()
 * must come before process(), as it sizes the pointer tables.
 */
#include "hosting/common/hosted_plugin.h"

#include "abi/bytes/byte_order.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace mellix::hosting {

void HostedPlugin::start(double sampleRate, int maxBlock, bool doublePrecision) {
    // The pointer tables for sub-blocks are made here, never while processing.
    floatIn.assign(static_cast<std::size_t>(std::max(numInputs(), 1)), nullptr);
    floatOut.assign(static_cast<std::size_t>(numOutputs()), nullptr);
    doubleIn.assign(floatIn.size(), nullptr);
    doubleOut.assign(floatOut.size(), nullptr);
    position = 0;
    // Rewinds without emptying `scheduled`, so changes set before start() are kept and a second
    // run plays them again.
    nextScheduled = 0;
    blockChanges.clear();
    blockChanges.reserve(scheduled.size());
    startProcessing(sampleRate, maxBlock, doublePrecision);
}

void HostedPlugin::stop() {
    stopProcessing();
}

void HostedPlugin::setParameterAt(std::int64_t frame, int index, float value) {
    // After every change at or before this frame: equal frames keep their order.
    const auto at = std::upper_bound(scheduled.begin(), scheduled.end(), frame,
                                     [](std::int64_t f, const Change& c) { return f < c.frame; });
    scheduled.insert(at, Change{frame, index, value});
    // One block can take every scheduled change at most, so with this much room passChanges() need
    // not allocate while processing.
    blockChanges.reserve(scheduled.size());
}

// The block whole, with the changes before its end; one at a frame already
// passed applies at the block's first frame.
template <typename Sample>
void HostedPlugin::passChanges(Sample** inputs, Sample** outputs, int frames) {
    blockChanges.clear();
    // From position 512 with 256 frames, this takes changes before frame 768: one at 600 becomes
    // offset 88, one at 500 becomes 0. As `scheduled` is sorted, the offsets ascend and stay below
    // `frames`.
    while (nextScheduled < scheduled.size() && scheduled[nextScheduled].frame < position + frames) {
        const Change& c = scheduled[nextScheduled++];
        blockChanges.push_back(
            {static_cast<int>(std::max<std::int64_t>(c.frame - position, 0)), c.index, c.value});
    }
    processWithChanges(inputs, outputs, frames, blockChanges);
    position += frames;
}

template <typename Sample>
void HostedPlugin::split(Sample** inputs, Sample** outputs, int frames, std::vector<Sample*>& in,
                         std::vector<Sample*>& out) {
    if (takesChangesInBlock()) {
        passChanges(inputs, outputs, frames);
        return;
    }
    for (int done = 0; done < frames;) {
        // Applying all that is due first leaves the next change beyond `position`, so each run has
        // at least one frame and the loop ends. At position 100 with 64 frames, a change at 120
        // gives runs of 20 and 44.
        while (nextScheduled < scheduled.size() && scheduled[nextScheduled].frame <= position) {
            setParameter(scheduled[nextScheduled].index, scheduled[nextScheduled].value);
            ++nextScheduled;
        }
        int run = frames - done;
        if (nextScheduled < scheduled.size())
            run = static_cast<int>(
                std::min<std::int64_t>(run, scheduled[nextScheduled].frame - position));
        if (done == 0 && run == frames) {
            processBlock(inputs, outputs, frames); // the usual case: nothing to split
        } else {
            // start() gives `in` at least one entry, so `inputs` must hold a pointer even for a
            // plug-in without inputs.
            for (std::size_t ch = 0; ch < in.size(); ++ch)
                in[ch] = inputs[ch] + done;
            for (std::size_t ch = 0; ch < out.size(); ++ch)
                out[ch] = outputs[ch] + done;
            processBlock(in.data(), out.data(), run);
        }
        done += run;
        position += run;
    }
}

void HostedPlugin::process(float** inputs, float** outputs, int frames) {
    split(inputs, outputs, frames, floatIn, floatOut);
}

void HostedPlugin::process(double** inputs, double** outputs, int frames) {
    split(inputs, outputs, frames, doubleIn, doubleOut);
}

// Names that differ only in case or punctuation share a symbol. The casts are needed because a
// negative char is not a valid argument to the character functions.
std::string HostedPlugin::parameterSymbol(int index) const {
    std::string symbol;
    for (const char c : parameterName(index))
        if (std::isalnum(static_cast<unsigned char>(c)))
            symbol += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return symbol;
}

std::string fourCharText(std::int32_t id) {
    unsigned char bytes[4];
    // The highest byte becomes the first character whatever the machine's byte order.
    abi::storeBigEndian(static_cast<std::uint32_t>(id), bytes);
    std::string chars(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = bytes[i];
        if (!std::isprint(c)) {
            // A single unprintable byte replaces all four characters; the hex form still shows the
            // id.
            chars = "????";
            break;
        }
        chars[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(id));
    return "'" + chars + "' (" + hex + ")";
}

} // namespace mellix::hosting
