// IBStream: the host's byte stream for saving and restoring state. Reading
// and writing share one position; a read past the end succeeds with fewer
// bytes, so callers check the count.
#pragma once

#include "abi/vst3/base.h"

namespace mellix::abi::vst3 {

enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

class IBStream : public FUnknown {
  public:
    virtual tresult MELLIX_VST3_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult MELLIX_VST3_CALL write(void* buffer, int32 numBytes,
                                           int32* numBytesWritten) = 0;
    virtual tresult MELLIX_VST3_CALL seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult MELLIX_VST3_CALL tell(int64* pos) = 0;

  protected:
    ~IBStream() = default;
};

inline constexpr Uid kIBStreamIid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

} // namespace mellix::abi::vst3
