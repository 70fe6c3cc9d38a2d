/*
 * Drives one plug-in instance through the function pointers of its AEffect record and counts the
 * calls the plug-in makes back to its host. The constructor obtains the record from the entry
 * point, the methods forward to it, and close ends its life. Apart from close, the methods use the
 * record unchecked, so a caller tests the instance for null first and makes no further calls after
 * closing.
 */
#include "test_host.h"

#include <cstring>

namespace mellix::test {

// Built on first use, so it is ready even if a plug-in calls back while its instance is still
// being made.
HostCallLog& hostLog() {
    static HostCallLog log;
    return log;
}

VstIntPtr VSTCALLBACK testHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*,
                                       float) {
    if (opcode == audioMasterVersion) {
        ++hostLog().versionQueries;
        return hostLog().versionAnswer.load();
    }
    ++hostLog().otherCalls;
    return 0;
}

// A null entry, or an entry that returns null, leaves the instance testing false.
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
    // Clearing the pointer makes a second close return 0, so effClose is sent at most once.
    fx = nullptr;
    return answer;
}

VstIntPtr Instance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) const {
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

void Instance::setParameter(VstInt32 index, float value) const {
    fx->setParameter(fx, index, value);
}

float Instance::getParameter(VstInt32 index) const {
    return fx->getParameter(fx, index);
}

// Runs in place, with the same buffers as input and output. The left channel sets the frame count,
// so the right must be at least as long.
void Instance::process(std::vector<float>& left, std::vector<float>& right) const {
    float* channels[2] = {left.data(), right.data()};
    fx->processReplacing(fx, channels, channels, static_cast<VstInt32>(left.size()));
}

void Instance::process(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                       std::vector<float>& outLeft, std::vector<float>& outRight) const {
    outLeft.resize(inLeft.size());
    outRight.resize(inRight.size());
    float* inputs[2] = {const_cast<float*>(inLeft.data()), const_cast<float*>(inRight.data())};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    fx->processReplacing(fx, inputs, outputs, static_cast<VstInt32>(inLeft.size()));
}

void Instance::processDouble(const std::vector<double>& inLeft, const std::vector<double>& inRight,
                             std::vector<double>& outLeft, std::vector<double>& outRight) const {
    outLeft.resize(inLeft.size());
    outRight.resize(inRight.size());
    double* inputs[2] = {const_cast<double*>(inLeft.data()), const_cast<double*>(inRight.data())};
    double* outputs[2] = {outLeft.data(), outRight.data()};
    fx->processDoubleReplacing(fx, inputs, outputs, static_cast<VstInt32>(inLeft.size()));
}

std::string Instance::text(VstInt32 opcode, VstInt32 index) const {
    // Zeroed first, so an opcode that writes nothing reads as an empty string.
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    return std::string(buffer);
}

std::vector<unsigned char> Instance::chunk(bool preset) const {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    // The bytes are copied out, so the result does not depend on how long the plug-in keeps its
    // own buffer.
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

// Taken by value to give the plug-in a writable pointer, which is valid only during this call.
VstIntPtr Instance::restore(std::vector<unsigned char> bytes, bool preset) const {
    return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(bytes.size()),
                    bytes.data());
}

} // namespace mellix::test
