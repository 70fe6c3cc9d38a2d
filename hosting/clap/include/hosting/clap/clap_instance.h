// One CLAP plug-in instance, driven through our declarations of the
// interface with event lists, audio buffers and byte streams shaped the way
// real hosts shape them: the raw driver the tests, the benchmarks and the
// fuzzer use, and what ClapPlugin runs on.
#pragma once

#include "abi/clap/audio_ports.h"
#include "abi/clap/params.h"
#include "abi/clap/plugin.h"
#include "abi/clap/state.h"
#include "hosting/clap/audio_block.h"
#include "hosting/clap/clap_module.h"
#include "hosting/clap/events.h"
#include "hosting/clap/host_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mellix::hosting::clap {

// One instance of the plug-in with `pluginId` (the module's first when
// null), its extensions asked for once it is initialised; destroyed (after
// deactivating, as a host does) on destruction.
class ClapInstance {
  public:
    ClapInstance(const ClapModule& module, ClapHost& host, bool initialise = true,
                 const char* pluginId = nullptr);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    explicit operator bool() const { return plugin != nullptr; }
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports* ports = nullptr;

    // init, then the extensions; on a refusal the plug-in is destroyed.
    bool initialise();
    bool activate(double rate, std::uint32_t maxFrames);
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

} // namespace mellix::hosting::clap
