// libFuzzer target: random CLAP host traffic through the module's own entry
// record, one plug-in per input. Call orders (right and wrong), event lists
// of every shape, buffers of every shape, byte streams that move any number
// of bytes or fail, and null pointers wherever the interface lets a host
// pass them. After every call the host-visible invariants are checked; any
// breach aborts, and so does any AddressSanitizer or UndefinedBehavior-
// Sanitizer report.
#include "abi/clap/audio_ports.h"
#include "abi/clap/params.h"
#include "abi/clap/plugin.h"
#include "abi/clap/preset_discovery.h"
#include "abi/clap/preset_load.h"
#include "abi/clap/state.h"
#include "finding_report.h"
#include "hosting/clap/audio_block.h"
#include "hosting/clap/clap_module.h"
#include "hosting/clap/events.h"
#include "hosting/clap/host_record.h"
#include "hosting/clap/streams.h"
#include "model/identity.h"
#include "model/presets.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Plays a random CLAP host against one plug-in per input, with the input's bytes making the
// choices. A Session loads the module, creates the plug-in and fetches its extensions; its steps
// then run until the bytes or the call limit are used up, or a step destroys the plug-in. A step
// names itself in currentCall, makes its calls and compares the answers with what it worked out
// beforehand. Steps that leave the plug-in alive end in checkInvariants, so damage shows right
// after the call that did it.
extern "C" const clap_plugin_entry clap_entry;

namespace mellix::fuzz {
namespace {

constexpr int kMaxCalls = 150;
// Told to the plug-in as the largest block at activation, and the largest one process builds real
// buffers for.
constexpr std::uint32_t kMaxFrames = 2048;
// Samples kept behind each output block to show a write past its end.
constexpr std::size_t kGuard = 4;
// Input samples up to this size leave the output gain room to stay finite.
constexpr double kInputRange = 1e30;

// One draw in three is an ordinary value in 0..1, one in six an edge of that range, one in six a
// NaN, an infinity or an extreme, and one in three any 64-bit pattern at all.
double pickValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
    case 1:
        return in.ConsumeFloatingPointInRange(0.0, 1.0);
    case 2:
        // nextafter gives the smallest double above 1, which becomes exactly 1 when narrowed to
        // float; a range test made before the narrowing and one made after it see different
        // values.
        return in.PickValueInArray({0.0, 1.0, -0.0, 0.5, std::nextafter(1.0, 2.0), -1e-300});
    case 3:
        // Twice the largest float is finite as a double but does not fit a float, and 5e-324, the
        // smallest positive double, becomes zero as one.
        return in.PickValueInArray({std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, 5e-324,
                                    static_cast<double>(std::numeric_limits<float>::max()) * 2});
    default:
        return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
    }
}

using hosting::clap::ClapHost;
using hosting::clap::ClapModule;
using hosting::clap::EventList;
using hosting::clap::InStream;
using hosting::clap::kMaxStreamCalls;
using hosting::clap::OutputEvents;
using hosting::clap::OutStream;

// One plug-in's life from creation to destruction, with the host around it. Between steps it
// remembers only whether the plug-in should be active; the other expectations are worked out
// afresh in each step.
class Session {
  public:
    explicit Session(FuzzedDataProvider& in)
        : module(clap_entry, "/fuzz/Mellix.clap"), host({"fuzz", "", "1"}) {
        check(module.loaded(), "init refused, or no factory");
        factory = module.factory;
        // A host may leave out its extension query, and the rescan.
        if (!in.ConsumeBool())
            host.hostRecord().get_extension = nullptr;
        if (!in.ConsumeBool())
            host.paramsRecord().rescan = nullptr;
        // The host's gaps are fixed by here, before create_plugin receives the record, so the
        // plug-in never sees an entry vanish later.
        host.offerParams = in.ConsumeBool();
        plugin = factory->create_plugin(factory, host.record(), kClapId);
        check(host.log.extensionQueries == 0, "the plug-in called its host during create_plugin");
        check(plugin != nullptr, "creation failed");
        // Compares addresses, not contents: the plug-in must point to the very descriptor the
        // factory lists.
        check(plugin->desc == factory->get_plugin_descriptor(factory, 0), "another descriptor");
        // Fetched before any init. Init is only one of the random steps and may come late,
        // repeatedly or never, so the plug-in has to hand out its extensions without it.
        params =
            static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, "clap.params"));
        state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, "clap.state"));
        ports = static_cast<const clap_plugin_audio_ports*>(
            plugin->get_extension(plugin, "clap.audio-ports"));
        check(params && state && ports, "an extension is missing");
        checkInvariants();
    }

    ~Session() {
        // Null once a step has destroyed the plug-in, which keeps it from being destroyed twice.
        if (plugin != nullptr) {
            currentCall = "the final destroy";
            plugin->destroy(plugin);
        }
    }

    // Returns false only after a destroy; the caller must then stop, since every other step uses
    // the plug-in. Three of the fifteen choices process audio, two in 32-bit and one in 64-bit.
    bool step(FuzzedDataProvider& in) {
        switch (in.ConsumeIntegralInRange<int>(0, 14)) {
        case 0:
            currentCall = "init";
            // Has to succeed each time, also when repeated or when the plug-in is already active.
            check(plugin->init(plugin), "init refused");
            break;
        case 1:
            activate(in);
            break;
        case 2:
            currentCall = "deactivate";
            plugin->deactivate(plugin);
            // Cleared whether or not the plug-in was active, as a deactivate out of turn must
            // leave it inactive too.
            active = false;
            break;
        case 3:
            currentCall = "start_processing";
            // True exactly while active. The answer is not remembered: process is expected to work
            // in an active plug-in even if this call never came.
            check(plugin->start_processing(plugin) == active, "start_processing's answer");
            break;
        case 4:
            currentCall = "stop_processing";
            plugin->stop_processing(plugin);
            break;
        case 5:
            currentCall = "reset";
            plugin->reset(plugin);
            break;
        case 6:
        case 7:
            process<float>(in);
            break;
        case 8:
            process<double>(in);
            break;
        case 9:
            flush(in);
            break;
        case 10:
            texts(in);
            break;
        case 11:
            save(in);
            break;
        case 12:
            load(in);
            break;
        case 13:
            queries(in);
            break;
        default:
            // Only one in eight of these draws destroys, about one step in 120, so that most
            // sessions get to run long. The return skips checkInvariants, which would call into
            // the destroyed plug-in.
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                currentCall = "destroy";
                plugin->destroy(plugin);
                plugin = nullptr;
                return false;
            }
            currentCall = "nested entry init";
            // An extra init closed at once by its deinit, with the plug-in still alive.
            // checkInvariants uses the plug-in straight afterwards, so an inner deinit that tore
            // the module down would show there.
            check(clap_entry.init(nullptr), "nested init refused");
            clap_entry.deinit();
            break;
        }
        checkInvariants();
        return true;
    }

  private:
    // The module and the host are members, so they are released after the destructor's body has
    // run, and the plug-in is destroyed while both still exist.
    ClapModule module;
    ClapHost host;
    const clap_plugin_factory* factory = nullptr;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports* ports = nullptr;
    // What the plug-in's state must be by the calls so far; start_processing, process and a second
    // activate are judged by it.
    bool active = false;

    // Values a host reads back are always within the declared range; the
    // plug-in asks nothing of its host but a rescan of values.
    void checkInvariants() {
        check(host.log.otherCalls == 0,
              "the plug-in asked for a restart, processing, a callback or a flush, or cleared "
              "automation");
        // Masks out the one permitted flag; whatever bit remains is a breach.
        check((host.log.rescanFlags & ~std::uint32_t{CLAP_PARAM_RESCAN_VALUES}) == 0,
              "a rescan other than values");
        for (clap_id id = 0; id < 3; ++id) {
            // Starts outside the range, so a get_value that answers true without writing fails the
            // next test. A NaN fails it as well, because both comparisons are false for it.
            double v = -1.0;
            check(params->get_value(plugin, id, &v), "get_value refused a known id");
            check(v >= 0.0 && v <= 1.0, "a value outside 0..1, or NaN");
        }
    }

    void activate(FuzzedDataProvider& in) {
        currentCall = "activate";
        // Half the rates are plausible ones. The others scale pickValue, so 0.048 becomes 48000,
        // and negative, infinite and NaN rates turn up too. Whether such a rate is accepted is
        // left open; only a second activation has a required answer.
        const double rate =
            in.ConsumeBool()
                ? in.PickValueInArray({44100.0, 48000.0, 8000.0, 768000.0, 1234.5678, 96000.0})
                : pickValue(in) * 1e6;
        const bool answered = plugin->activate(plugin, rate, 1, kMaxFrames);
        if (active)
            check(!answered, "activated twice");
        // A refused second activation leaves the first in force, so the flag must not take the new
        // answer alone.
        active = active || answered;
    }

    // Up to twelve events, about four in five of them proper parameter changes; the rest carry a
    // random size, space and type, which the plug-in has to tell apart before it reads a value.
    EventList events(FuzzedDataProvider& in, std::uint32_t frames) {
        EventList list;
        const int count = in.ConsumeIntegralInRange<int>(0, 12);
        std::uint32_t time = 0;
        for (int i = 0; i < count; ++i) {
            clap_event_param_value e{};
            const bool ours = in.ConsumeIntegralInRange<int>(0, 4) != 0;
            e.header.size = ours ? sizeof e : in.ConsumeIntegralInRange<std::uint32_t>(0, 64);
            // Steps of zero put several events on one frame, and a few large steps pass the end of
            // the block: with 64 frames a step reaches 33, so two can give 66. For the huge frame
            // counts the sum can wrap round.
            time += in.ConsumeIntegralInRange<std::uint32_t>(0, frames / 2 + 1);
            // One event in sixteen gets any time at all, which breaks the ascending order.
            e.header.time = in.ConsumeIntegralInRange<int>(0, 15) == 0
                                ? in.ConsumeIntegral<std::uint32_t>()
                                : time;
            e.header.space_id = ours ? 0 : in.ConsumeIntegral<std::uint16_t>();
            e.header.type =
                ours ? CLAP_EVENT_PARAM_VALUE : in.ConsumeIntegralInRange<std::uint16_t>(0, 14);
            // Ids 0 to 2 are the real parameters; one event in eight may name any other.
            e.param_id = in.ConsumeIntegralInRange<int>(0, 7) == 0
                             ? in.ConsumeIntegral<std::uint32_t>()
                             : in.ConsumeIntegralInRange<std::uint32_t>(0, 2);
            // Either null or an address that is no parameter record, so a plug-in that reads the
            // cookie as its own would go astray.
            e.cookie = in.ConsumeBool() ? nullptr : &list;
            e.note_id = -1;
            e.port_index = e.channel = e.key = -1;
            e.value = pickValue(in);
            if (in.ConsumeIntegralInRange<int>(0, 31) == 0)
                list.missing();
            else
                list.raw(e);
        }
        return list;
    }

    // Builds a block, sometimes spoils its shape, and works out from the active flag, the frame
    // count and the shape which status must come back. Whatever the status, a block with separate
    // outputs must leave its inputs and the samples behind the outputs untouched.
    template <typename Sample> void process(FuzzedDataProvider& in) {
        currentCall = sizeof(Sample) == 4 ? "process (32-bit)" : "process (64-bit)";
        // One block in sixteen has no frames or a count far beyond the maximum; read as signed
        // 32-bit numbers, the two large ones are negative.
        const std::uint32_t frames = in.ConsumeIntegralInRange<int>(0, 15) == 0
                                         ? in.PickValueInArray({0u, 0x80000000u, 0xFFFFFFFFu})
                                         : in.ConsumeIntegralInRange<std::uint32_t>(1, kMaxFrames);
        // An oversized count gets empty vectors. wellFormed is then false, and an active plug-in
        // has to refuse the block without touching a sample.
        const std::size_t length = frames <= kMaxFrames ? frames : 0;
        std::vector<Sample> inL(length), inR(length);
        const double level = in.PickValueInArray({1.0, 1e-3, 1e-30, 1e-300, 1e20, 0.0});
        // Four input bytes seed the whole signal, so a block of 2048 frames does not use up the
        // data meant for later steps.
        std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
        bool finiteInput = true;
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits, 0 to 16777215, divided by 2^23 and moved down by 1, give -1 up to
            // just below 1.
            const double unit = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
            inL[i] = static_cast<Sample>(level * unit);
            inR[i] = static_cast<Sample>(-level * unit * 0.5);
        }
        if (length > 0 && in.ConsumeIntegralInRange<int>(0, 15) == 0) {
            // One bad sample, on the left only. The output may then be non-finite, but the status,
            // input and guard checks still hold.
            inL[in.ConsumeIntegralInRange<std::size_t>(0, length - 1)] =
                in.PickValueInArray<Sample>({NAN, INFINITY, -INFINITY});
            finiteInput = false;
        }
        const Sample marker = std::numeric_limits<Sample>::quiet_NaN();
        // NaN marks what has not been written: behind the block it must survive, and inside the
        // block a frame the plug-in skipped fails the finite test at the end.
        std::vector<Sample> outL(length + kGuard, marker), outR(length + kGuard, marker);
        const std::vector<Sample> keepL = inL, keepR = inR;
        const bool inPlace = in.ConsumeBool();
        EventList list = events(in, frames);
        OutputEvents sink;
        const bool noEvents = in.ConsumeIntegralInRange<int>(0, 15) == 0;
        // In place, the output pointers are the input's own, as a host may pass them.
        hosting::clap::StereoBlock<Sample> block(inL.data(), inR.data(),
                                                 inPlace ? inL.data() : outL.data(),
                                                 inPlace ? inR.data() : outR.data(), frames,
                                                 noEvents ? nullptr : list.input(), &sink.list);
        // A bad shape now and then; the answer must be an error then.
        bool wellFormed = length > 0;
        switch (in.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
            block.process.audio_outputs = nullptr;
            wellFormed = false;
            break;
        case 1:
            block.process.audio_inputs_count = 0;
            wellFormed = false;
            break;
        case 2:
            // The channel pointers stay good here, so the refusal has to come from the count
            // itself.
            block.output.channel_count = in.PickValueInArray({0u, 1u, 3u});
            wellFormed = false;
            break;
        case 3:
            block.output.data32 = nullptr;
            block.output.data64 = nullptr;
            wellFormed = false;
            break;
        case 4:
            // Only the right channel is missing, which a look at the first pointer would not show.
            block.outChannels[1] = nullptr;
            wellFormed = false;
            break;
        default:
            break;
        }
        const clap_process_status status = plugin->process(plugin, &block.process);
        check(sink.pushed == 0, "the plug-in pushed an output event");
        // Comes before the other answers: an inactive plug-in reports an error even for a
        // well-formed or an empty block.
        if (!active) {
            check(status == CLAP_PROCESS_ERROR, "processed while inactive");
            return;
        }
        // Has to come before the shape test. No frames means length 0 and so wellFormed false, yet
        // an empty block is answered with CONTINUE, even when its buffers are missing.
        if (frames == 0) {
            check(status == CLAP_PROCESS_CONTINUE, "no frames: CONTINUE");
            return;
        }
        check(status == (wellFormed ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR),
              "process's answer for the buffer shape");
        // The inputs were rightly overwritten and outL and outR never used, so nothing below
        // applies.
        if (inPlace)
            return;
        for (std::size_t i = 0; i < length; ++i) {
            // Compares bytes, because a NaN placed in the input would not equal itself.
            check(std::memcmp(&inL[i], &keepL[i], sizeof(Sample)) == 0 &&
                      std::memcmp(&inR[i], &keepR[i], sizeof(Sample)) == 0,
                  "an input sample changed");
        }
        // Also checked after an error; for an oversized count this starts at the first output
        // sample.
        for (std::size_t i = length; i < length + kGuard; ++i)
            check(std::isnan(outL[i]) && std::isnan(outR[i]), "wrote past the block");
        if (status == CLAP_PROCESS_CONTINUE && finiteInput && level <= kInputRange)
            for (std::size_t i = 0; i < length; ++i)
                check(std::isfinite(outL[i]) && std::isfinite(outR[i]),
                      "finite input, values in range, non-finite output");
    }

    void flush(FuzzedDataProvider& in) {
        currentCall = "flush";
        // There is no block here; 64 only sets how far apart the event times lie. What the events
        // did to the values is checked by checkInvariants after the step.
        EventList list = events(in, 64);
        OutputEvents sink;
        params->flush(plugin, in.ConsumeBool() ? list.input() : nullptr,
                      in.ConsumeBool() ? &sink.list : nullptr);
        check(sink.pushed == 0, "the plug-in pushed an output event");
    }

    void texts(FuzzedDataProvider& in) {
        currentCall = "value_to_text / text_to_value";
        // Ids 3 and 4 name no parameter.
        const clap_id id = in.ConsumeIntegralInRange<std::uint32_t>(0, 4);
        const std::uint32_t capacity = in.ConsumeIntegralInRange<std::uint32_t>(0, 40);
        // Eight marked bytes behind the stated capacity show a write past it, and a capacity of 0
        // still gives a real pointer.
        std::vector<char> buffer(capacity + 8, '\x7f');
        const bool shown =
            params->value_to_text(plugin, id, pickValue(in), buffer.data(), capacity);
        check(!shown || (id < 3 && capacity > 0), "a text for an unknown id or no room");
        if (shown)
            check(std::memchr(buffer.data(), '\0', capacity) != nullptr, "no terminator in room");
        for (std::size_t i = capacity; i < buffer.size(); ++i)
            check(buffer[i] == '\x7f', "wrote past the capacity");
        // Half the time the plug-in's own text, if it gave one, goes back in, so that the parser
        // meets its display form and not just random characters.
        const std::string typed = in.ConsumeBool() && shown ? std::string(buffer.data())
                                                            : in.ConsumeRandomLengthString(24);
        // A value no parse may produce: a success that writes nothing fails the range test, and a
        // refusal that writes something fails the equality.
        double value = -7.0;
        if (params->text_to_value(plugin, id, typed.c_str(), &value))
            check(value >= 0.0 && value <= 1.0, "a parsed value outside the range");
        else
            check(value == -7.0, "a refused text wrote a value");
    }

    void save(FuzzedDataProvider& in) {
        currentCall = "state save";
        OutStream st(in.ConsumeIntegralInRange<std::uint64_t>(1, 20));
        st.failAtCall = in.ConsumeIntegralInRange<int>(-8, 12);
        st.zeroAtCall = in.ConsumeIntegralInRange<int>(-8, 12);
        const bool saved =
            state->save(plugin, in.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : st.stream());
        check(st.emptyCalls == 0, "a write of nothing");
        // A stream that stops accepting bytes must end the save, not make it try for ever.
        check(st.calls <= kMaxStreamCalls, "the save keeps writing");
        // Covers the null stream too: st stays empty then, so a true answer fails here. A save
        // that reports failure may leave any part of the bytes behind.
        if (saved)
            check(st.bytes.size() == 12, "a save of other than 12 bytes");
    }

    void load(FuzzedDataProvider& in) {
        currentCall = "state load";
        // Lengths on both sides of the 12 bytes a state takes: 5 bytes must be refused, and of 40
        // the last 28 must stay unread.
        InStream st(in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<std::size_t>(0, 40)));
        st.perCall = in.ConsumeIntegralInRange<std::uint64_t>(1, 20);
        st.failAtCall = in.ConsumeIntegralInRange<int>(-8, 12);
        // Taken before the load, to prove that a refusal changes nothing, even one that comes
        // after part of the state was read.
        std::array<double, 3> before{};
        for (clap_id id = 0; id < 3; ++id)
            params->get_value(plugin, id, &before[id]);
        const bool loaded = state->load(plugin, st.stream());
        check(st.emptyCalls == 0, "a read of nothing");
        check(st.calls <= kMaxStreamCalls, "the load keeps reading");
        check(st.position <= 12, "read past the 12 bytes");
        if (!loaded)
            for (clap_id id = 0; id < 3; ++id) {
                double now = 0.0;
                params->get_value(plugin, id, &now);
                // Compares bit patterns, so a zero that changed its sign counts as a change.
                check(std::bit_cast<std::uint64_t>(now) == std::bit_cast<std::uint64_t>(before[id]),
                      "a refused load changed a value");
            }
        else
            check(st.position == 12, "loaded without 12 bytes");
    }

    void queries(FuzzedDataProvider& in) {
        currentCall = "queries";
        // As the plug-in reads it: up to the first zero byte.
        const std::string id = in.ConsumeRandomLengthString(24).c_str();
        const void* ext = plugin->get_extension(plugin, id.c_str());
        // Works one way only: an unknown id must give null, while null for a known id is not
        // reported here.
        check(ext == nullptr || id == "clap.params" || id == "clap.state" ||
                  id == "clap.audio-ports" || id == CLAP_EXT_PRESET_LOAD ||
                  id == CLAP_EXT_PRESET_LOAD_COMPAT,
              "an extension for an unknown id");
        check(plugin->get_extension(plugin, nullptr) == nullptr, "an extension for null");
        check(clap_entry.get_factory(id.c_str()) == nullptr || id == CLAP_PLUGIN_FACTORY_ID ||
                  id == CLAP_PRESET_DISCOVERY_FACTORY_ID ||
                  id == CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT,
              "a factory for an unknown id");
        // A preset by a fuzzed key and location kind: only a slug from the
        // plug-in location loads, and then sets exactly the preset's values.
        const auto* presetLoad = static_cast<const clap_plugin_preset_load*>(
            plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD));
        check(presetLoad != nullptr, "no preset-load extension");
        const std::string key = in.ConsumeRandomLengthString(24).c_str();
        const std::uint32_t kind = in.ConsumeIntegralInRange<std::uint32_t>(0, 2);
        // Stays null unless the key is exactly a slug from the table; a preset's display name does
        // not count.
        const mellix::FactoryPreset* wanted = nullptr;
        for (const mellix::FactoryPreset& p : mellix::kFactoryPresets)
            if (key == p.slug)
                wanted = &p;
        const bool presetLoaded = presetLoad->from_location(
            plugin, kind, nullptr, in.ConsumeBool() ? key.c_str() : nullptr);
        // A refusal is never a finding here; only a load that should not have happened is.
        check(!presetLoaded || (wanted != nullptr && kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN),
              "a preset loaded from a key or location that names none");
        if (presetLoaded)
            for (clap_id pid = 0; pid < 3; ++pid) {
                double now = -1.0;
                params->get_value(plugin, pid, &now);
                // Exact equality, since a load has to set the table's values themselves and not
                // rounded ones.
                check(now == double(wanted->values[pid]), "a preset load set other values");
            }
        // Reaches past the three parameters and the single port, so indexes 3 and 4 must be
        // refused by both queries.
        const std::uint32_t index = in.ConsumeIntegralInRange<std::uint32_t>(0, 4);
        clap_param_info info;
        check(params->get_info(plugin, index, in.ConsumeBool() ? &info : nullptr) == false ||
                  index < 3,
              "param info past the count");
        clap_audio_port_info port;
        const bool input = in.ConsumeBool();
        // Must hold in both directions: index 0 is answered for input and for output, and no other
        // index is.
        check(ports->get(plugin, index, input, &port) == (index == 0), "port info past the count");
        check(ports->count(plugin, input) == 1, "port count");
        // Called unasked. The plug-in never requests a callback, as checkInvariants makes sure,
        // but has to bear one.
        plugin->on_main_thread(plugin);
    }
};

} // namespace
} // namespace mellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Set before the Session is built, because its constructor already runs checks.
    mellix::fuzz::currentCall = "creation";
    FuzzedDataProvider in(data, size);
    mellix::fuzz::Session session(in);
    // The data provider answers with the lowest allowed value once its bytes are gone, so a step
    // that runs dry still completes. Without the test for remaining bytes the loop would then only
    // repeat init.
    for (int i = 0; i < mellix::fuzz::kMaxCalls && in.remaining_bytes() > 0; ++i)
        if (!session.step(in))
            break;
    return 0;
}
