// One Mellix instance as a CLAP host sees it: the plug-in record, the model
// processor behind it and the lifecycle flags the entries check.
#pragma once

#include "abi/clap/params.h"
#include "abi/clap/plugin.h"
#include "abi/clap/preset_load.h"
#include "model/processor.h"

#include <atomic>

namespace mellix::clap {

// The one plug-in of the factory, and the factory.
const clap_plugin_descriptor& descriptor();
extern const clap_plugin_factory kFactory;

class Plugin {
  public:
    // Calls nothing in the host. Throws std::bad_alloc with nothing held.
    explicit Plugin(const clap_host* host);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const clap_plugin* record() const { return &plugin; }
    // The instance behind a record a host hands back, or null.
    static Plugin* from(const clap_plugin* record);

    Processor& processor() { return model; }
    bool isActive() const { return active.load(std::memory_order_relaxed); }

    // Tells the host that the parameter values changed without its events
    // (a state load). Main thread; nothing before init.
    void hostRescanValues() const;
    // Reports a preset load, or its failure, to the host's preset-load
    // extension where it has one. Main thread.
    void hostPresetLoaded(std::uint32_t kind, const char* location, const char* loadKey) const;
    void hostPresetError(std::uint32_t kind, const char* location, const char* loadKey,
                         const char* message) const;

  private:
    clap_plugin plugin;
    const clap_host* host;
    const clap_host_params* hostParams = nullptr;
    Processor model;
    float sampleRate = 0.0f; // as the VST 2.4 path receives it
    bool initialised = false;
    std::atomic<bool> active{false};
    std::atomic<bool> processing{false};

    // The record's entries.
    static bool init(const clap_plugin* record);
    static void destroy(const clap_plugin* record);
    static bool activate(const clap_plugin* record, double rate, std::uint32_t minFrames,
                         std::uint32_t maxFrames);
    static void deactivate(const clap_plugin* record);
    static bool startProcessing(const clap_plugin* record);
    static void stopProcessing(const clap_plugin* record);
    static void reset(const clap_plugin* record);
    static clap_process_status process(const clap_plugin* record, const clap_process* block);
    static const void* extension(const clap_plugin* record, const char* id);
    static void onMainThread(const clap_plugin* record);

    clap_process_status run(const clap_process& block);
    const clap_host_preset_load* hostPresetLoad() const;
};

// The factory's creation: null for an unknown id, a missing or incompatible
// host, or when memory runs out.
const clap_plugin* createPlugin(const clap_host* host, const char* pluginId);

} // namespace mellix::clap
