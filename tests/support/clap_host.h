// A CLAP host for the tests, written from our own declarations: loads a
// .clap module, creates instances with a host record that logs every call
// the plug-in makes, and drives them with event lists, audio buffers and
// byte streams shaped the way real hosts shape them.
#pragma once

#include "abi/clap/audio_ports.h"
#include "abi/clap/params.h"
#include "abi/clap/plugin.h"
#include "abi/clap/state.h"
#include "support/plugin_library.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mellix::test {

// The Mellix.clap built beside the tests.
const char* clapPluginPath();

// The module, initialised once on construction and deinitialised after.
class ClapModule {
  public:
    explicit ClapModule(const std::string& path = clapPluginPath());
    // The plug-in linked into the test program itself, by its entry record.
    explicit ClapModule(const clap_plugin_entry& linked);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    bool loaded() const { return entry != nullptr && initialised; }
    const std::string& error() const { return problem; }
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

  private:
    void open(const std::string& path);
    std::optional<PluginLibrary> library;
    bool initialised = false;
    std::string problem;
};

// What the plug-in asked of its host.
struct ClapHostLog {
    int extensionQueries = 0;
    int rescans = 0;
    std::uint32_t rescanFlags = 0;
    int otherCalls = 0; // restart, process, callback, clear, flush requests
};

// The host record handed to create_plugin. Offers the params extension only
// (rescan is what a state load may call); everything else is null.
class ClapTestHost {
  public:
    explicit ClapTestHost(bool offerParams = true);
    ClapTestHost(const ClapTestHost&) = delete;
    ClapTestHost& operator=(const ClapTestHost&) = delete;
    const clap_host* record() const { return &host; }
    ClapHostLog log;
    bool offerParams;

  private:
    struct Calls;
    clap_host host;
    clap_host_params params;
    static ClapTestHost& of(const clap_host* h);
};

// A list of events as a host builds it: every event in its own properly
// sized storage, handed out in insertion order.
class EventList {
  public:
    EventList();
    EventList(const EventList& other);
    EventList& operator=(const EventList&) = delete;

    // A global parameter value change (-1 in note, port, channel and key).
    EventList& value(std::uint32_t time, clap_id id, double value, void* cookie = nullptr);
    // Any event given by its header: foreign spaces, other types, short sizes.
    EventList& raw(const clap_event_param_value& event);
    std::size_t size() const { return events.size(); }
    const clap_input_events* input() const { return &list; }

  private:
    std::vector<clap_event_param_value> events;
    clap_input_events list;
};

// An output list that accepts (and counts) whatever is pushed.
struct OutputEvents {
    OutputEvents();
    int pushed = 0;
    clap_output_events list;
};

// Byte streams that move at most `perCall` bytes per call.
class OutStream {
  public:
    explicit OutStream(std::uint64_t perCall = UINT64_MAX);
    const clap_ostream* stream() const { return &record; }
    std::vector<unsigned char> bytes;
    std::uint64_t perCall;
    int calls = 0;
    std::int64_t failWith = 1; // <= 0: every call answers this instead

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
    int calls = 0;

  private:
    clap_istream record;
};

// Audio for one block: a stereo input and output port of one sample type,
// and the process record pointing at them.
template <typename Sample> class StereoBlock {
  public:
    StereoBlock(const Sample* inLeft, const Sample* inRight, Sample* outLeft, Sample* outRight,
                std::uint32_t frames, const clap_input_events* events = nullptr);
    clap_process process{};
    clap_audio_buffer input{};
    clap_audio_buffer output{};

  private:
    Sample* inChannels[2];
    Sample* outChannels[2];
};

// One instance; destroyed (after deactivating, as a host does) on
// destruction.
class ClapInstance {
  public:
    ClapInstance(const ClapModule& module, ClapTestHost& host, bool initialise = true);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    explicit operator bool() const { return plugin != nullptr; }
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports* ports = nullptr;

    // activate and start_processing.
    bool start(double rate = 44100.0, std::uint32_t maxFrames = 16384);
    void stop(); // stop_processing and deactivate, if active
    bool active = false;

    // One block through data32 or data64, with the events' values.
    clap_process_status process(const std::vector<float>& inL, const std::vector<float>& inR,
                                std::vector<float>& outL, std::vector<float>& outR,
                                const EventList* events = nullptr) const;
    clap_process_status process(const std::vector<double>& inL, const std::vector<double>& inR,
                                std::vector<double>& outL, std::vector<double>& outR,
                                const EventList* events = nullptr) const;
    clap_process_status run(const clap_process& block) const;

    double value(clap_id id) const;
    std::vector<double> values() const;
    void flush(const EventList& events) const;
    std::string text(clap_id id, double value, std::uint32_t capacity = 256) const;
    std::optional<double> parse(clap_id id, const char* text) const;
    std::vector<unsigned char> save(std::uint64_t perCall = UINT64_MAX) const;
    bool load(std::vector<unsigned char> bytes, std::uint64_t perCall = UINT64_MAX) const;
};

} // namespace mellix::test
