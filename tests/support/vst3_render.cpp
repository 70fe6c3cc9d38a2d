/*
 * Makes repeatable test material and renders it through both plug-in formats under one block plan
 * and one change list. Both renderers walk the input with a frame cursor and a change cursor that
 * only move forward, so the changes must be sorted by frame and the block list needs at least one
 * positive length. The VST 2.4 path applies the range policy itself before each value is set,
 * while the VST3 path passes the raw values on in queues. The templates are defined here and
 * instantiated at the end for float and double.
 */
#include "vst3_render.h"

#include "support/hosts.h"

#include <algorithm>
#include <cmath>

namespace mellix::test::vst3 {

template <typename Sample> Signal<Sample> noiseSignal(std::size_t frames, std::uint32_t seed) {
    Signal<Sample> s{std::vector<Sample>(frames), std::vector<Sample>(frames)};
    // A xorshift generator that starts at zero stays at zero, so seed 0 gives the same noise as
    // seed 1.
    std::uint32_t x = seed != 0 ? seed : 1;
    auto noise = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Scales the 32-bit state to -1 up to but not including 1; a state of 2147483648 gives
        // 0.0.
        return static_cast<double>(x) / 4294967296.0 * 2.0 - 1.0;
    };
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        // Frames 0 to 699 get loud noise and 700 to 2099 quiet noise, then the pattern repeats.
        const double burst = (i / 700) % 3 == 0 ? 0.5 : 0.05;
        // Both channels draw from one generator, left first, so swapping these two lines would
        // change the material.
        s.left[i] = static_cast<Sample>(0.5 * std::sin(t * 0.031) + burst * noise());
        s.right[i] = static_cast<Sample>(0.4 * std::sin(t * 0.047 + 1.0) + burst * noise());
    }
    return s;
}

namespace {

// What a VST3 point does to the stored value: held to 0..1, a NaN skipped.
void applyToVst2(Instance& fx, const Change& change) {
    // This has to come before the clamp, because std::clamp hands a NaN back unchanged.
    if (std::isnan(change.value))
        return;
    const double held = std::clamp(change.value, 0.0, 1.0);
    fx.setParameter(change.param, static_cast<float>(held));
}

template <typename Sample>
void processVst2(Instance& fx, const Signal<Sample>& in, Signal<Sample>& out, std::size_t at,
                 std::int32_t frames) {
    // The VST 2.4 call takes non-const input pointers, though these buffers are meant only to be
    // read.
    Sample* inputs[2] = {const_cast<Sample*>(in.left.data() + at),
                         const_cast<Sample*>(in.right.data() + at)};
    Sample* outputs[2] = {out.left.data() + at, out.right.data() + at};
    if constexpr (sizeof(Sample) == sizeof(float))
        fx.effect()->processReplacing(fx.effect(), inputs, outputs, frames);
    else
        fx.effect()->processDoubleReplacing(fx.effect(), inputs, outputs, frames);
}

} // namespace

template <typename Sample>
Signal<Sample> renderVst2(const Vst2Module& vst2, double sampleRate, const Signal<Sample>& input,
                          const Blocks& blocks, const std::vector<Change>& changes) {
    Instance fx(vst2.entry());
    const std::size_t total = input.left.size();
    Signal<Sample> out{std::vector<Sample>(total), std::vector<Sample>(total)};
    fx.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    fx.dispatch(effMainsChanged, 0, 1);
    std::size_t next = 0;
    std::size_t at = 0;
    for (std::size_t b = 0; at < total; ++b) {
        const std::size_t blockEnd =
            std::min(total, at + static_cast<std::size_t>(blocks[b % blocks.size()]));
        // Cut the block at each change inside it, as a sample-accurate host
        // would have to with this interface.
        while (at < blockEnd) {
            // Changes that share a frame are applied in list order, so the last one for a
            // parameter wins.
            while (next < changes.size() && changes[next].frame <= static_cast<std::int64_t>(at))
                applyToVst2(fx, changes[next++]);
            std::size_t end = blockEnd;
            // The loop above has used up every change at or before `at`, so a piece is never
            // empty. A block of 512 from frame 0 with a change at 100 is rendered as 100 frames,
            // then 412.
            if (next < changes.size() && changes[next].frame < static_cast<std::int64_t>(end))
                end = static_cast<std::size_t>(changes[next].frame);
            processVst2(fx, input, out, at, static_cast<std::int32_t>(end - at));
            at = end;
        }
    }
    return out;
}

template <typename Sample>
Signal<Sample> renderVst3(Vst3Instance& plugin, const Signal<Sample>& input, const Blocks& blocks,
                          const std::vector<Change>& changes, bool inPlace) {
    const std::size_t total = input.left.size();
    Signal<Sample> out{std::vector<Sample>(total), std::vector<Sample>(total)};
    // Each block overwrites its own stretch of this copy, and the stretches after it still hold
    // the input until their turn.
    if (inPlace)
        out = input;
    std::size_t next = 0;
    std::size_t at = 0;
    ParamChanges queues;
    for (std::size_t b = 0; at < total; ++b) {
        const std::size_t frames =
            std::min(total - at, static_cast<std::size_t>(blocks[b % blocks.size()]));
        queues.clear();
        // A change on the block's end frame waits for the next block. In a block of 512 starting
        // at frame 1024, a change at 1030 gets offset 6, and one at 1536 goes out later with
        // offset 0.
        while (next < changes.size() &&
               changes[next].frame < static_cast<std::int64_t>(at + frames)) {
            const Change& c = changes[next++];
            queues.add(static_cast<ParamID>(c.param),
                       static_cast<int32>(c.frame - static_cast<std::int64_t>(at)), c.value);
        }
        const Sample* inLeft = inPlace ? out.left.data() + at : input.left.data() + at;
        const Sample* inRight = inPlace ? out.right.data() + at : input.right.data() + at;
        plugin.process<Sample>(inLeft, inRight, out.left.data() + at, out.right.data() + at,
                               static_cast<int32>(frames), queues.empty() ? nullptr : &queues);
        at += frames;
    }
    return out;
}

template Signal<float> noiseSignal<float>(std::size_t, std::uint32_t);
template Signal<double> noiseSignal<double>(std::size_t, std::uint32_t);
template Signal<float> renderVst2<float>(const Vst2Module&, double, const Signal<float>&,
                                         const Blocks&, const std::vector<Change>&);
template Signal<double> renderVst2<double>(const Vst2Module&, double, const Signal<double>&,
                                           const Blocks&, const std::vector<Change>&);
template Signal<float> renderVst3<float>(Vst3Instance&, const Signal<float>&, const Blocks&,
                                         const std::vector<Change>&, bool);
template Signal<double> renderVst3<double>(Vst3Instance&, const Signal<double>&, const Blocks&,
                                           const std::vector<Change>&, bool);

} // namespace mellix::test::vst3
