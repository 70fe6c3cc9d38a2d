// A minimal host for driving a loaded plug-in through its AEffect record.
// The callback answers the version query and flags every other call, since
// the plug-in must never call its host after that query.
#pragma once

#include "abi/vst2/vst_constants.h"
#include "plugin_library.h"

#include <atomic>
#include <string>
#include <vector>

namespace mellix::test {

struct HostCallLog {
    std::atomic<int> versionQueries{0};
    std::atomic<int> otherCalls{0};
    std::atomic<VstIntPtr> versionAnswer{kVstVersion};
};

// The process-wide log the callback writes; reset by each test fixture.
HostCallLog& hostLog();
VstIntPtr VSTCALLBACK testHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                       VstIntPtr value, void* ptr, float opt);

// One instance, closed on destruction.
class Instance {
  public:
    explicit Instance(VstPluginMainProc entry, audioMasterCallback callback = testHostCallback);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AEffect* effect() const { return fx; }
    explicit operator bool() const { return fx != nullptr; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;
    void setParameter(VstInt32 index, float value) const;
    float getParameter(VstInt32 index) const;
    // Processes one block (two channels each) through the record.
    void process(std::vector<float>& left, std::vector<float>& right) const;
    void process(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                 std::vector<float>& outLeft, std::vector<float>& outRight) const;
    void processDouble(const std::vector<double>& inLeft, const std::vector<double>& inRight,
                       std::vector<double>& outLeft, std::vector<double>& outRight) const;
    std::string text(VstInt32 opcode, VstInt32 index = 0) const;
    std::vector<unsigned char> chunk(bool preset = false) const;
    VstIntPtr restore(std::vector<unsigned char> bytes, bool preset = false) const;

    // Closes now (effClose); the destructor then does nothing.
    VstIntPtr close();

  private:
    AEffect* fx = nullptr;
};

} // namespace mellix::test
