/*
 * Creates one plug-in instance through the module's entry point and forwards each call to the
 * function pointers of its AEffect record. The module is loaded on first use and shared by all
 * instances.
 */
#include "plugin_instance.h"

#include "abi/vst2/vst_constants.h"

namespace mellix::bench {

namespace {

// Answers the version query; the plug-in asks nothing else.
VstIntPtr VSTCALLBACK benchHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*,
                                        float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

} // namespace

const test::PluginLibrary& pluginLibrary() {
    static const test::PluginLibrary library(test::pluginPath());
    return library;
}

PluginInstance::PluginInstance() {
    // The pointer stays null without an entry point or if the entry returns null. Check operator
    // bool before any other call, since those use the pointer directly.
    if (VstPluginMainProc entry = pluginLibrary().entry())
        fx = entry(benchHostCallback);
}

PluginInstance::~PluginInstance() {
    // In VST 2.4 the plug-in frees itself on effClose, so the record is not deleted here.
    if (fx != nullptr)
        fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
}

void PluginInstance::setSampleRate(float rate) const {
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginInstance::setStrength(float strength) const {
    fx->setParameter(fx, 0, strength);
}

void PluginInstance::process(const float* inLeft, const float* inRight, float* outLeft,
                             float* outRight, int frames) const {
    // The plug-in interface takes non-const input pointers, hence the casts.
    float* inputs[2] = {const_cast<float*>(inLeft), const_cast<float*>(inRight)};
    float* outputs[2] = {outLeft, outRight};
    fx->processReplacing(fx, inputs, outputs, frames);
}

void PluginInstance::process(const double* inLeft, const double* inRight, double* outLeft,
                             double* outRight, int frames) const {
    double* inputs[2] = {const_cast<double*>(inLeft), const_cast<double*>(inRight)};
    double* outputs[2] = {outLeft, outRight};
    fx->processDoubleReplacing(fx, inputs, outputs, frames);
}

} // namespace mellix::bench
