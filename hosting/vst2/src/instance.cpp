/*
 * Makes one VST 2.4 instance from an entry point and passes requests on through the function
 * pointers of its AEffect record. The record pointer is null if the entry point was null or gave
 * none, and again after close; the methods other than close need it set. Neither effOpen nor the
 * requests that start processing are sent here, so the caller dispatches them.
 */
#include "hosting/vst2/instance.h"

namespace mellix::hosting::vst2 {

Instance::Instance(VstPluginMainProc entry, audioMasterCallback callback) {
    if (entry != nullptr)
        fx = entry(callback);
}

Instance::~Instance() {
    close();
}

VstIntPtr Instance::close() {
    if (fx == nullptr)
        return 0;
    const VstIntPtr answer = fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
    // Cleared so that a second close, or the destructor after this one, returns early instead of
    // calling into a closed record.
    fx = nullptr;
    return answer;
}

VstIntPtr Instance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

void Instance::setParameter(VstInt32 index, float value) {
    fx->setParameter(fx, index, value);
}

float Instance::getParameter(VstInt32 index) const {
    return fx->getParameter(fx, index);
}

void Instance::process(std::vector<float>& left, std::vector<float>& right) {
    // The same channel array serves as input and output. The frame count comes from left, so right
    // must hold at least as many samples.
    float* channels[2] = {left.data(), right.data()};
    fx->processReplacing(fx, channels, channels, static_cast<VstInt32>(left.size()));
}

void Instance::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       VstInt32 frames) {
    // The record's signature takes non-const channel pointers, hence the casts.
    float* inputs[2] = {const_cast<float*>(inLeft), const_cast<float*>(inRight)};
    float* outputs[2] = {outLeft, outRight};
    fx->processReplacing(fx, inputs, outputs, frames);
}

void Instance::process(const double* inLeft, const double* inRight, double* outLeft,
                       double* outRight, VstInt32 frames) {
    double* inputs[2] = {const_cast<double*>(inLeft), const_cast<double*>(inRight)};
    double* outputs[2] = {outLeft, outRight};
    fx->processDoubleReplacing(fx, inputs, outputs, frames);
}

std::string Instance::text(VstInt32 opcode, VstInt32 index) const {
    // Zeroed, so an opcode the plug-in does not answer gives an empty text.
    char buffer[256] = {};
    fx->dispatcher(fx, opcode, index, 0, buffer, 0.0f);
    return std::string(buffer);
}

std::vector<unsigned char> Instance::chunk(bool preset) {
    void* data = nullptr;
    // Index 1 asks for the current program, 0 for the whole bank. The block stays the plug-in's,
    // so its bytes are copied out below.
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr Instance::restore(std::vector<unsigned char> bytes, bool preset) {
    return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(bytes.size()),
                    bytes.data());
}

} // namespace mellix::hosting::vst2
