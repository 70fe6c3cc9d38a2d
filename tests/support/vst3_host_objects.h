// What a VST3 host hands a plug-in, as plain test objects over our abi/vst3
// declarations: the shared memory stream (which can move only a few bytes
// per read, or start inside a larger blob) and parameter change queues. They
// live on the host's side, so their reference counts are not counted: the
// host owns them for the whole call.
#pragma once

#include "abi/vst3/audio_processor.h"
#include "abi/vst3/stream.h"
#include "tools/common/vst3_memory_stream.h"

#include <cstdint>
#include <vector>

namespace mellix::test::vst3 {

using namespace mellix::abi::vst3;

using tools::vst3::MemoryStream;

class ParamQueue final : public IParamValueQueue {
  public:
    explicit ParamQueue(ParamID parameter) : id(parameter) { points.reserve(8192); }
    tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    uint32 MELLIX_VST3_CALL release() override { return 1; }
    ParamID MELLIX_VST3_CALL getParameterId() override { return id; }
    int32 MELLIX_VST3_CALL getPointCount() override { return static_cast<int32>(points.size()); }
    tresult MELLIX_VST3_CALL getPoint(int32 index, int32* sampleOffset, ParamValue* value) override;
    tresult MELLIX_VST3_CALL addPoint(int32 sampleOffset, ParamValue value, int32* index) override;

  private:
    struct Point {
        int32 offset;
        ParamValue value;
    };
    ParamID id;
    std::vector<Point> points;
};

class ParamChanges final : public IParameterChanges {
  public:
    ParamChanges() { queues.reserve(16); }
    tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    uint32 MELLIX_VST3_CALL release() override { return 1; }
    int32 MELLIX_VST3_CALL getParameterCount() override {
        return static_cast<int32>(queues.size());
    }
    IParamValueQueue* MELLIX_VST3_CALL getParameterData(int32 index) override;
    IParamValueQueue* MELLIX_VST3_CALL addParameterData(const ParamID* id, int32* index) override;

    // One point on the queue of `id` (made on first use).
    void add(ParamID id, int32 offset, ParamValue value);
    // A second queue for an id that has one already, as a careless host might send.
    void addDuplicateQueue(ParamID id, int32 offset, ParamValue value);
    void clear() { queues.clear(); }
    bool empty() const { return queues.empty(); }

  private:
    std::vector<ParamQueue> queues;
};

} // namespace mellix::test::vst3
