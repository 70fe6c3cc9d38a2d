// IEditController, its parameter descriptions, and the host's component
// handler that an editor reports edits to.
#pragma once

#include "abi/vst3/audio_processor.h"
#include "abi/vst3/component.h"
#include "abi/vst3/stream.h"

namespace mellix::abi::vst3 {

// The three texts take 256 bytes each, which puts stepCount at 4 + 3 * 256 = 772 and the double at
// 776. That is a multiple of 8, so the struct has no padding and ends at 792.
struct ParameterInfo {
    // Single bits to be combined: an automatable bypass switch carries 1 | 0x10000 = 0x10001.
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1,
        kIsReadOnly = 2,
        kIsWrapAround = 4,
        kIsList = 8,
        kIsHidden = 16,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 0 is continuous, 1 is a switch, and 3 gives four values, at 0,
    // 1/3, 2/3 and 1 when normalized.
    int32 stepCount;
    // Lies within [0, 1] like the other normalized values, not in the parameter's own unit.
    ParamValue defaultNormalizedValue;
    int32 unitId;
    int32 flags;
};

static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);

// Bits that go together into one restartComponent call: changed values and changed latency are 4 |
// 8 = 12.
enum RestartFlags : int32 {
    kReloadComponent = 1,
    kIoChanged = 2,
    kParamValuesChanged = 4,
    kLatencyChanged = 8,
    kParamTitlesChanged = 16,
};

// Implemented by the host. One gesture is beginEdit, any number of performEdit calls, then endEdit
// with the same id, which lets the host record it as a single automation pass.
class IComponentHandler : public FUnknown {
  public:
    virtual tresult MELLIX_VST3_CALL beginEdit(ParamID id) = 0;
    virtual tresult MELLIX_VST3_CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult MELLIX_VST3_CALL endEdit(ParamID id) = 0;
    virtual tresult MELLIX_VST3_CALL restartComponent(int32 flags) = 0;

  protected:
    ~IComponentHandler() = default;
};

// An editor view; Mellix has none.
class IPlugView;

// An object that implements both this and IComponent contains two IPluginBase and two FUnknown
// parts, since the inheritance is not virtual. A direct cast to FUnknown is then ambiguous, and
// queryInterface has to pick one path and keep to it, because identity is judged by that pointer.
class IEditController : public IPluginBase {
  public:
    // Receives the processor's state, as written by IComponent::getState, so that the controller
    // can show matching values. The setState and getState below carry the controller's own data,
    // which is a separate stream.
    virtual tresult MELLIX_VST3_CALL setComponentState(IBStream* state) = 0;
    virtual tresult MELLIX_VST3_CALL setState(IBStream* state) = 0;
    virtual tresult MELLIX_VST3_CALL getState(IBStream* state) = 0;
    virtual int32 MELLIX_VST3_CALL getParameterCount() = 0;
    virtual tresult MELLIX_VST3_CALL getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
    // The text parameter decays to a pointer to 128 UTF-16 units, terminating zero included. Its
    // sizeof is that of a pointer, so the limit has to come from String128.
    virtual tresult MELLIX_VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                           String128 string) = 0;
    virtual tresult MELLIX_VST3_CALL getParamValueByString(ParamID id, TChar* string,
                                                           ParamValue* valueNormalized) = 0;
    virtual ParamValue MELLIX_VST3_CALL normalizedParamToPlain(ParamID id,
                                                               ParamValue valueNormalized) = 0;
    // The inverse of normalizedParamToPlain: a value sent through both should come back unchanged
    // apart from rounding, or the host's display and its automation drift apart.
    virtual ParamValue MELLIX_VST3_CALL plainParamToNormalized(ParamID id,
                                                               ParamValue plainValue) = 0;
    virtual ParamValue MELLIX_VST3_CALL getParamNormalized(ParamID id) = 0;
    virtual tresult MELLIX_VST3_CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult MELLIX_VST3_CALL setComponentHandler(IComponentHandler* handler) = 0;
    // A null result tells the host that there is no view of that name.
    virtual IPlugView* MELLIX_VST3_CALL createView(FIDString name) = 0;

  protected:
    ~IEditController() = default;
};

inline constexpr Uid kIEditControllerIid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid kIComponentHandlerIid =
    makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

} // namespace mellix::abi::vst3
