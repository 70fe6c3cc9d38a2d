// The byte stream a VST3 host hands a plug-in for its state, over our
// abi/vst3 declarations, for every host of ours. It lives
// on the host's side for the whole call, so its reference count is not kept.
// A test can start it inside a larger blob and let each read move only a few
// bytes, as some hosts' streams do, and count the calls.
#pragma once

#include "abi/vst3/stream.h"

#include <cstdint>
#include <vector>

namespace mellix::hosting::vst3 {

using namespace mellix::abi::vst3;

// queryInterface for a host object that is FUnknown and one interface `own`.
tresult answerQuery(const Uid& own, const TUID iid, void** obj, FUnknown* self);

class MemoryStream final : public IBStream {
  public:
    MemoryStream() = default;
    // The bytes, with the position at `start`; reads move at most `perRead`
    // bytes each (0: as many as asked).
    explicit MemoryStream(std::vector<std::uint8_t> content, std::int64_t start = 0,
                          std::int32_t perRead = 0)
        : bytes(std::move(content)), position(start), readLimit(perRead) {}

    tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) override;
    uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    uint32 MELLIX_VST3_CALL release() override { return 1; }
    tresult MELLIX_VST3_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult MELLIX_VST3_CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult MELLIX_VST3_CALL seek(int64 pos, int32 mode, int64* result) override;
    tresult MELLIX_VST3_CALL tell(int64* pos) override;

    const std::vector<std::uint8_t>& data() const { return bytes; }
    std::int64_t where() const { return position; }
    int reads() const { return readCalls; }
    int seeks() const { return seekCalls; }

  private:
    std::vector<std::uint8_t> bytes;
    std::int64_t position = 0;
    std::int32_t readLimit = 0;
    int readCalls = 0;
    int seekCalls = 0;
};

} // namespace mellix::hosting::vst3
