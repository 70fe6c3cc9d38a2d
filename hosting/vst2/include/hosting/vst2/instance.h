// One instance made by an entry point and driven through its AEffect
// record: the raw driver the tests, the benchmarks and the fuzzer use.
#pragma once

#include "abi/vst2/vst_constants.h"
#include "hosting/vst2/host_callback.h"

#include <string>
#include <vector>

namespace mellix::hosting::vst2 {

// One instance, closed on destruction. What changes the instance is a
// non-const method; the queries are const.
class Instance {
  public:
    explicit Instance(VstPluginMainProc entry, audioMasterCallback callback = hostCallback);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // The record itself, for requests the methods below do not cover.
    AEffect* effect() const { return fx; }
    explicit operator bool() const { return fx != nullptr; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    void setParameter(VstInt32 index, float value);
    // Processes one block (two channels each) through the record: in place,
    // or from the inputs into the outputs, which take the inputs' length.
    void process(std::vector<float>& left, std::vector<float>& right);
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 VstInt32 frames);
    void process(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                 VstInt32 frames);
    template <typename Sample>
    void process(const std::vector<Sample>& inLeft, const std::vector<Sample>& inRight,
                 std::vector<Sample>& outLeft, std::vector<Sample>& outRight) {
        outLeft.resize(inLeft.size());
        outRight.resize(inRight.size());
        process(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(),
                static_cast<VstInt32>(inLeft.size()));
    }
    // Saving fills the block the instance holds for the host.
    std::vector<unsigned char> chunk(bool preset = false);
    VstIntPtr restore(std::vector<unsigned char> bytes, bool preset = false);
    // Closes now (effClose); the destructor then does nothing.
    VstIntPtr close();

    float getParameter(VstInt32 index) const;
    // The text a get-opcode (name, label, display, vendor ...) writes.
    std::string text(VstInt32 opcode, VstInt32 index = 0) const;

  private:
    AEffect* fx = nullptr;
};

} // namespace mellix::hosting::vst2
