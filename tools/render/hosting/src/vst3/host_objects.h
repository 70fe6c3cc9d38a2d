// What the VST3 host hands a plug-in besides its buffers: the shared memory
// stream for state, and the parameter changes of one block (fixed capacity, made
// before processing starts). Both live on the host's side for the whole
// call, so their reference counts are not kept.
#pragma once

#include "abi/vst3/audio_processor.h"
#include "abi/vst3/stream.h"
#include "tools/common/vst3_memory_stream.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mellix::render::vst3 {

using namespace mellix::abi::vst3;

using tools::vst3::MemoryStream;

// One parameter's points in one block, in the order given.
class PointQueue final : public IParamValueQueue {
  public:
    tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    uint32 MELLIX_VST3_CALL release() override { return 1; }
    ParamID MELLIX_VST3_CALL getParameterId() override { return id; }
    int32 MELLIX_VST3_CALL getPointCount() override { return static_cast<int32>(points.size()); }
    tresult MELLIX_VST3_CALL getPoint(int32 index, int32* sampleOffset,
                                      ParamValue* valueOut) override;
    tresult MELLIX_VST3_CALL addPoint(int32, ParamValue, int32*) override { return kResultFalse; }

    struct Point {
        int32 offset;
        ParamValue value;
    };
    ParamID id = 0;
    std::vector<Point> points;
};

// One queue per parameter that changes in the block.
class BlockChanges final : public IParameterChanges {
  public:
    explicit BlockChanges(std::size_t parameters) : queues(parameters) {}
    tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    uint32 MELLIX_VST3_CALL release() override { return 1; }
    int32 MELLIX_VST3_CALL getParameterCount() override { return static_cast<int32>(used); }
    IParamValueQueue* MELLIX_VST3_CALL getParameterData(int32 index) override;
    IParamValueQueue* MELLIX_VST3_CALL addParameterData(const ParamID*, int32*) override {
        return nullptr;
    }

    // A point at `offset`; at an offset a queue already has, the later value
    // replaces the earlier (the plug-in would apply both there). Queues
    // beyond the capacity are dropped.
    void add(ParamID id, int32 offset, ParamValue value);
    void clear();
    bool empty() const { return used == 0; }

  private:
    std::vector<PointQueue> queues;
    std::size_t used = 0;
};

} // namespace mellix::render::vst3
