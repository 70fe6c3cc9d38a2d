// What a VST3 host hands a plug-in besides its buffers and state stream: the
// parameter changes of one block, a queue of points per parameter. They live
// on the host's side for the whole call, so their reference counts are not
// kept. Queues and points are reserved up front and clear() keeps them, so
// a host that refills them between blocks does not allocate while it
// processes.
#pragma once

#include "abi/vst3/audio_processor.h"

#include <cstddef>
#include <vector>

namespace mellix::hosting::vst3 {

using namespace mellix::abi::vst3;

// One parameter's points in one block, in the order given.
class ParamQueue final : public IParamValueQueue {
  public:
    explicit ParamQueue(ParamID parameter = 0) : id(parameter) { points.reserve(8192); }
    tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    uint32 MELLIX_VST3_CALL release() override { return 1; }
    ParamID MELLIX_VST3_CALL getParameterId() override { return id; }
    int32 MELLIX_VST3_CALL getPointCount() override { return static_cast<int32>(points.size()); }
    tresult MELLIX_VST3_CALL getPoint(int32 index, int32* sampleOffset, ParamValue* value) override;
    tresult MELLIX_VST3_CALL addPoint(int32 sampleOffset, ParamValue value, int32* index) override;

    // Empties the queue and gives it to `parameter`, keeping its storage.
    void reuse(ParamID parameter);
    // A point at `offset`, or, where the last point is at that offset, its
    // new value (the plug-in would apply both there).
    void setAt(int32 offset, ParamValue value);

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
    explicit ParamChanges(std::size_t parameters = 16);
    tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    uint32 MELLIX_VST3_CALL release() override { return 1; }
    int32 MELLIX_VST3_CALL getParameterCount() override { return static_cast<int32>(used); }
    IParamValueQueue* MELLIX_VST3_CALL getParameterData(int32 index) override;
    IParamValueQueue* MELLIX_VST3_CALL addParameterData(const ParamID* id, int32* index) override;

    // One point on the queue of `id` (made on first use).
    void add(ParamID id, int32 offset, ParamValue value);
    // The same, a later value at an offset the queue ends with replacing the
    // earlier one.
    void set(ParamID id, int32 offset, ParamValue value);
    // A second queue for an id that has one already, as a careless host might send.
    void addDuplicateQueue(ParamID id, int32 offset, ParamValue value);
    void clear() { used = 0; }
    bool empty() const { return used == 0; }

  private:
    ParamQueue& queueOf(ParamID id, int32* index = nullptr);
    ParamQueue& newQueue(ParamID id);

    std::vector<ParamQueue> queues; // the first `used` are this block's
    std::size_t used = 0;
};

} // namespace mellix::hosting::vst3
