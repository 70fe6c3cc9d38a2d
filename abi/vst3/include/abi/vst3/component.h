// IPluginBase and IComponent: initialisation, buses, activation and the
// processor's state.
#pragma once

#include "abi/vst3/base.h"
#include "abi/vst3/stream.h"

namespace mellix::abi::vst3 {

// The interface methods take these values as plain int32, so a number outside the enum can arrive
// and needs a range check.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

// No field needs more than 4-byte alignment, so there is no padding: 12 bytes of integers, 128 * 2
// = 256 bytes of name, then busType at 268 and flags at 272.
struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
    int32 mediaType;
    int32 direction;
    int32 channelCount;
    String128 name;
    int32 busType;
    uint32 flags;
};

struct RoutingInfo {
    int32 mediaType;
    int32 busIndex;
    int32 channel;
};

static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);

// initialize comes before other use of the object and terminate ends it. Both the processor and
// the controller interface start with this base.
class IPluginBase : public FUnknown {
  public:
    virtual tresult MELLIX_VST3_CALL initialize(FUnknown* context) = 0;
    virtual tresult MELLIX_VST3_CALL terminate() = 0;

  protected:
    ~IPluginBase() = default;
};

// The function table continues the base's: FUnknown takes slots 0 to 2, IPluginBase 3 and 4, and
// the first method here slot 5. Reordering or inserting a method makes a host call the wrong
// function.
class IComponent : public IPluginBase {
  public:
    // The array parameter is really a pointer, so sizeof(classId) is not 16. The callee writes all
    // 16 raw bytes, with no terminating zero.
    virtual tresult MELLIX_VST3_CALL getControllerClassId(TUID classId) = 0;
    virtual tresult MELLIX_VST3_CALL setIoMode(int32 mode) = 0;
    virtual int32 MELLIX_VST3_CALL getBusCount(int32 type, int32 dir) = 0;
    virtual tresult MELLIX_VST3_CALL getBusInfo(int32 type, int32 dir, int32 index,
                                                BusInfo* bus) = 0;
    virtual tresult MELLIX_VST3_CALL getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
    virtual tresult MELLIX_VST3_CALL activateBus(int32 type, int32 dir, int32 index,
                                                 TBool state) = 0;
    virtual tresult MELLIX_VST3_CALL setActive(TBool state) = 0;
    virtual tresult MELLIX_VST3_CALL setState(IBStream* state) = 0;
    virtual tresult MELLIX_VST3_CALL getState(IBStream* state) = 0;

  protected:
    ~IComponent() = default;
};

inline constexpr Uid kIPluginBaseIid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid kIComponentIid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

} // namespace mellix::abi::vst3
