// The state is the model's 12-byte state, so a preset moves between the
// formats. Streams may move fewer bytes per call than asked.
#include "formats/clap/extensions.h"

#include "formats/clap/plugin.h"
#include "formats/common/ieee_guard.h"
#include "model/state_codec.h"
#include "model/value_policy.h"

#include <bit>

namespace mellix::clap {

namespace {

// Main thread, beside processing.
bool CLAP_ABI save(const clap_plugin* record, const clap_ostream* stream) {
    Plugin* self = Plugin::from(record);
    if (self == nullptr || stream == nullptr || stream->write == nullptr)
        return false;
    const StateChunk chunk = encodeState(self->processor().parameters());
    std::size_t done = 0;
    while (done < chunk.size()) {
        const std::uint64_t left = chunk.size() - done;
        const std::int64_t wrote = stream->write(stream, chunk.data() + done, left);
        // No progress is an error too: a host that keeps answering 0 would
        // hold the loop for ever.
        if (wrote <= 0 || static_cast<std::uint64_t>(wrote) > left)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool sameBits(const ParameterValues& a, const ParameterValues& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return false;
    return true;
}

// Main thread, beside processing. Reads exactly the 12 bytes, nothing past them. A stream that ends
// or fails sooner changes nothing. The values are the model's restore of them: held to the range, a
// NaN keeping the value there was, so that a CLAP host never reads one back.
bool CLAP_ABI load(const clap_plugin* record, const clap_istream* stream) {
    Plugin* self = Plugin::from(record);
    if (self == nullptr || stream == nullptr || stream->read == nullptr)
        return false;
    StateChunk chunk{};
    std::size_t done = 0;
    while (done < chunk.size()) {
        const std::uint64_t left = chunk.size() - done;
        const std::int64_t got = stream->read(stream, chunk.data() + done, left);
        if (got <= 0 || static_cast<std::uint64_t>(got) > left)
            return false;
        done += static_cast<std::size_t>(got);
    }
    const formats::ScopedIeeeArithmetic ieee;
    const ParameterValues before = self->processor().parameters();
    const std::optional<ParameterValues> values = restoreState(chunk.data(), chunk.size(), before);
    if (!values)
        return false;
    self->processor().setParameters(*values);
    if (!sameBits(before, *values))
        self->hostRescanValues();
    return true;
}

} // namespace

const clap_plugin_state kState{save, load};

} // namespace mellix::clap
