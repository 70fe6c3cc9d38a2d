/*
 * Gives a plug-in in-memory streams to save its state to and load it from. Their settings can
 * shorten transfers or make a chosen call fail, and both callbacks count their calls on the object
 * behind `ctx`.
 */
#include "hosting/clap/streams.h"

#include <algorithm>
#include <cstring>

namespace mellix::hosting::clap {

namespace {

std::int64_t CLAP_ABI writeBytes(const clap_ostream* stream, const void* data, std::uint64_t size) {
    auto& self = *static_cast<OutStream*>(stream->ctx);
    // Numbered from 0 and counted even if the call then fails.
    const int call = self.calls++;
    if (size == 0 || data == nullptr)
        ++self.emptyCalls;
    if (self.failWith <= 0)
        return self.failWith;
    // The limit also ends a plug-in that would keep retrying for ever.
    if (call == self.failAtCall || call >= kMaxStreamCalls)
        return -1;
    if (call == self.zeroAtCall)
        return 0;
    // With perCall 4, ten bytes take three calls: 4, 4 and 2.
    const auto n = static_cast<std::size_t>(std::min(size, self.perCall));
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (n > 0 && bytes != nullptr)
        self.bytes.insert(self.bytes.end(), bytes, bytes + n);
    return static_cast<std::int64_t>(n);
}

std::int64_t CLAP_ABI readBytes(const clap_istream* stream, void* buffer, std::uint64_t size) {
    auto& self = *static_cast<InStream*>(stream->ctx);
    const int call = self.calls++;
    if (size == 0 || buffer == nullptr)
        ++self.emptyCalls;
    if (call == self.failAtCall || call >= kMaxStreamCalls)
        return -1;
    // Tested only between reads, so a read that starts before `errorAt` may run past it. A
    // negative value turns this off.
    if (self.errorAt >= 0 && self.position >= static_cast<std::size_t>(self.errorAt))
        return -1;
    // At the end of the data this is 0, which CLAP reads as end of stream.
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>({size, self.perCall, self.bytes.size() - self.position}));
    if (n > 0 && buffer != nullptr)
        std::memcpy(buffer, self.bytes.data() + self.position, n);
    self.position += n;
    return static_cast<std::int64_t>(n);
}

} // namespace

OutStream::OutStream(std::uint64_t perCall) : perCall(perCall), record{this, writeBytes} {}

InStream::InStream(std::vector<unsigned char> data, std::uint64_t perCall)
    : bytes(std::move(data)), perCall(perCall), record{this, readBytes} {}

} // namespace mellix::hosting::clap
