// Sample-accurate parameter changes for formats that deliver them inside a
// block (CLAP events, VST3 parameter queues). The block is cut at each
// change's frame and every piece goes through the model as a block of its
// own, so the output is the same as a host that set the values between
// separate blocks of those lengths: every format gives the same bytes for
// the same changes.
#pragma once

#include "model/processor.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace mellix::formats {

// A source yields the block's changes in time order:
//   std::optional<std::int32_t> nextFrame()  the frame of the next change, or none left
//   void applyNext(Processor&)               applies that change and moves past it
// Changes at or before a piece's start apply before it, in the source's
// order; changes at or past the block's end apply after its last frame.
// Allocates nothing.
template <typename Sample, typename ChangeSource>
void processSplit(Processor& processor, const Sample* inLeft, const Sample* inRight,
                  Sample* outLeft, Sample* outRight, std::int32_t frames, float sampleRate,
                  ChangeSource& changes) {
    std::int32_t done = 0;
    for (;;) {
        std::optional<std::int32_t> next = changes.nextFrame();
        while (next && *next <= done) {
            changes.applyNext(processor);
            next = changes.nextFrame();
        }
        if (done >= frames)
            break;
        const std::int32_t end = next ? std::min(*next, frames) : frames;
        processor.process(inLeft + done, inRight + done, outLeft + done, outRight + done,
                          end - done, sampleRate);
        done = end;
    }
    while (changes.nextFrame())
        changes.applyNext(processor);
}

} // namespace mellix::formats
