// A block's parameter changes as the host queues them, one queue per changed
// parameter, merged into one sequence in sample order: the change source the
// block cutter takes. Each point applies as a step from its offset on.
#pragma once

#include "abi/vst3/audio_processor.h"
#include "model/processor.h"

#include <array>
#include <cstdint>
#include <optional>

namespace mellix::vst3 {

class QueueChanges {
  public:
    // Null means no changes. Only the first queue for each of our parameter
    // ids is read; queues for other ids are ignored. Allocates nothing.
    explicit QueueChanges(abi::vst3::IParameterChanges* changes);

    std::optional<std::int32_t> nextFrame() const;
    void applyNext(Processor& processor);

  private:
    struct Cursor {
        abi::vst3::IParamValueQueue* queue = nullptr;
        std::int32_t count = 0;
        std::int32_t index = 0; // the next point to fetch
        std::int32_t offset = 0;
        double value = 0.0;
        bool pending = false;
    };
    // Fetches the next usable point: one the host delivers, not a NaN (a
    // NaN keeps the value the parameter has).
    static void advance(Cursor& cursor);
    // The cursor whose point comes first; on a tie the lowest parameter id.
    std::optional<std::size_t> earliest() const;

    std::array<Cursor, kNumParameters> cursors{};
};

} // namespace mellix::vst3
