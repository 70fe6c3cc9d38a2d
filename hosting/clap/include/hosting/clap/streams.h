// The byte streams a host hands a plug-in to save and load its state. Each
// moves at most `perCall` bytes per call and can be told to fail, as real
// hosts' streams may; each logs its calls, including those that ask to move
// nothing, and stops answering (-1) after kMaxCalls so that a plug-in that
// keeps calling ends.
#pragma once

#include "abi/clap/state.h"

#include <cstdint>
#include <vector>

namespace mellix::hosting::clap {

inline constexpr int kMaxStreamCalls = 1000;

class OutStream {
  public:
    explicit OutStream(std::uint64_t perCall = UINT64_MAX);
    const clap_ostream* stream() const { return &record; }
    std::vector<unsigned char> bytes;
    std::uint64_t perCall;
    int calls = 0;
    int emptyCalls = 0;        // calls with no bytes, or no buffer
    std::int64_t failWith = 1; // <= 0: every call answers this instead
    int failAtCall = -1;       // the call with this number (from 0) answers -1
    int zeroAtCall = -1;       // the call with this number (from 0) answers 0

  private:
    clap_ostream record;
};

class InStream {
  public:
    explicit InStream(std::vector<unsigned char> bytes, std::uint64_t perCall = UINT64_MAX);
    const clap_istream* stream() const { return &record; }
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    std::uint64_t perCall;
    std::int64_t errorAt = -1; // a read starting at this position answers -1
    int failAtCall = -1;       // the call with this number (from 0) answers -1
    int calls = 0;
    int emptyCalls = 0; // calls for no bytes, or with no buffer

  private:
    clap_istream record;
};

} // namespace mellix::hosting::clap
