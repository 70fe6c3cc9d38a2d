// Mellix as a VST3 plug-in: one object that is component, audio processor
// and edit controller at once (three vtables, one reference count). The
// processor side is the model's Processor; the controller side keeps the
// values the host shows and edits, which reach the audio only through the
// processing call's parameter queues or a state restore.
#pragma once

#include "abi/vst3/audio_processor.h"
#include "abi/vst3/component.h"
#include "abi/vst3/edit_controller.h"
#include "model/processor.h"

#include <array>
#include <atomic>

namespace mellix::vst3 {

namespace vst3 = abi::vst3;

// IComponent and IEditController both have setState and getState with the
// same signature; these facets give each interface its own body.
template <typename Owner> class ComponentFacet : public vst3::IComponent {
  public:
    vst3::tresult MELLIX_VST3_CALL setState(vst3::IBStream* state) final {
        return static_cast<Owner*>(this)->restoreComponent(state);
    }
    vst3::tresult MELLIX_VST3_CALL getState(vst3::IBStream* state) final {
        return static_cast<Owner*>(this)->saveComponent(state);
    }
};

template <typename Owner> class ControllerFacet : public vst3::IEditController {
  public:
    vst3::tresult MELLIX_VST3_CALL setState(vst3::IBStream* state) final {
        return static_cast<Owner*>(this)->restoreController(state);
    }
    vst3::tresult MELLIX_VST3_CALL getState(vst3::IBStream* state) final {
        return static_cast<Owner*>(this)->saveController(state);
    }
};

class Mellix final : public ComponentFacet<Mellix>,
                     public vst3::IAudioProcessor,
                     public ControllerFacet<Mellix> {
  public:
    // Throws std::bad_alloc when the processor's state cannot be had.
    Mellix();
    ~Mellix();
    Mellix(const Mellix&) = delete;
    Mellix& operator=(const Mellix&) = delete;

    // --- FUnknown, shared by the three interfaces.
    vst3::tresult MELLIX_VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 MELLIX_VST3_CALL addRef() override;
    vst3::uint32 MELLIX_VST3_CALL release() override;

    // --- IPluginBase, shared by component and controller: idempotent.
    vst3::tresult MELLIX_VST3_CALL initialize(vst3::FUnknown* context) override;
    vst3::tresult MELLIX_VST3_CALL terminate() override;

    // --- IComponent.
    vst3::tresult MELLIX_VST3_CALL getControllerClassId(vst3::TUID classId) override;
    vst3::tresult MELLIX_VST3_CALL setIoMode(vst3::int32 mode) override;
    vst3::int32 MELLIX_VST3_CALL getBusCount(vst3::int32 type, vst3::int32 dir) override;
    vst3::tresult MELLIX_VST3_CALL getBusInfo(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                              vst3::BusInfo* bus) override;
    vst3::tresult MELLIX_VST3_CALL getRoutingInfo(vst3::RoutingInfo* inInfo,
                                                  vst3::RoutingInfo* outInfo) override;
    vst3::tresult MELLIX_VST3_CALL activateBus(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                               vst3::TBool state) override;
    vst3::tresult MELLIX_VST3_CALL setActive(vst3::TBool state) override;

    // --- IAudioProcessor.
    vst3::tresult MELLIX_VST3_CALL setBusArrangements(vst3::SpeakerArrangement* inputs,
                                                      vst3::int32 numIns,
                                                      vst3::SpeakerArrangement* outputs,
                                                      vst3::int32 numOuts) override;
    vst3::tresult MELLIX_VST3_CALL getBusArrangement(vst3::int32 dir, vst3::int32 index,
                                                     vst3::SpeakerArrangement* arr) override;
    vst3::tresult MELLIX_VST3_CALL canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    vst3::uint32 MELLIX_VST3_CALL getLatencySamples() override;
    vst3::tresult MELLIX_VST3_CALL setupProcessing(vst3::ProcessSetup* setup) override;
    vst3::tresult MELLIX_VST3_CALL setProcessing(vst3::TBool state) override;
    vst3::tresult MELLIX_VST3_CALL process(vst3::ProcessData* data) override;
    vst3::uint32 MELLIX_VST3_CALL getTailSamples() override;

    // --- IEditController.
    vst3::tresult MELLIX_VST3_CALL setComponentState(vst3::IBStream* state) override;
    vst3::int32 MELLIX_VST3_CALL getParameterCount() override;
    vst3::tresult MELLIX_VST3_CALL getParameterInfo(vst3::int32 paramIndex,
                                                    vst3::ParameterInfo* info) override;
    vst3::tresult MELLIX_VST3_CALL getParamStringByValue(vst3::ParamID id,
                                                         vst3::ParamValue valueNormalized,
                                                         vst3::String128 string) override;
    vst3::tresult MELLIX_VST3_CALL getParamValueByString(
        vst3::ParamID id, vst3::TChar* string, vst3::ParamValue* valueNormalized) override;
    vst3::ParamValue MELLIX_VST3_CALL normalizedParamToPlain(vst3::ParamID id,
                                                             vst3::ParamValue value) override;
    vst3::ParamValue MELLIX_VST3_CALL plainParamToNormalized(vst3::ParamID id,
                                                             vst3::ParamValue value) override;
    vst3::ParamValue MELLIX_VST3_CALL getParamNormalized(vst3::ParamID id) override;
    vst3::tresult MELLIX_VST3_CALL setParamNormalized(vst3::ParamID id,
                                                      vst3::ParamValue value) override;
    vst3::tresult MELLIX_VST3_CALL setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* MELLIX_VST3_CALL createView(vst3::FIDString name) override;

    // --- The two sides' state, reached through the facets.
    vst3::tresult restoreComponent(vst3::IBStream* state);
    vst3::tresult saveComponent(vst3::IBStream* state);
    vst3::tresult restoreController(vst3::IBStream* state);
    vst3::tresult saveController(vst3::IBStream* state);

  private:
    template <typename Sample> void processBlock(vst3::ProcessData& data, Sample** outputs);
    void reportMeter(vst3::ProcessData& data);
    void showValues(const ParameterValues& values);

    std::atomic<vst3::uint32> references{1};
    Processor processor;
    // The host's rate as the model takes it (processingSampleRate).
    std::atomic<float> sampleRate{44100.0f};
    bool active = false;
    // What the controller shows; the audio reads the processor's values.
    std::array<std::atomic<double>, kNumParameters> shown{};
    vst3::IComponentHandler* handler = nullptr;
};

} // namespace mellix::vst3
