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
    // The instance behind a record a host hands back; null for a null record
    // or one that is not ours (another plug-in's, or a copy of ours).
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
    float sampleRate = 0.0f; // the activation's rate, as the model takes it
    bool initialised = false;
    std::atomic<bool> active{false};
    std::atomic<bool> processing{false};

    // The record's entries. Each answers a null or foreign record with its
    // failure: false, null, an error status, or nothing done.

    // --- Lifecycle: the main thread.
    // Once, before anything else; from here on the host may be asked.
    static bool init(const clap_plugin* record);
    // Inactive; frees the instance.
    static void destroy(const clap_plugin* record);
    // Inactive; takes the rate for the activation (false for one the model
    // cannot run at) and starts the stages afresh.
    static bool activate(const clap_plugin* record, double rate, std::uint32_t minFrames,
                         std::uint32_t maxFrames);
    // Active; stops processing too.
    static void deactivate(const clap_plugin* record);

    // --- Processing: the audio thread, one call at a time, while active.
    static bool startProcessing(const clap_plugin* record);
    static void stopProcessing(const clap_plugin* record);
    // Stages and dither afresh; the values stay.
    static void reset(const clap_plugin* record);
    // One block with its events; main-thread calls may run meanwhile.
    static clap_process_status process(const clap_plugin* record, const clap_process* block);

    // --- Any thread, from init on: the extension tables, null for others.
    static const void* extension(const clap_plugin* record, const char* id);

    // --- The main thread: the answer to a callback request (never made).
    static void onMainThread(const clap_plugin* record);

    clap_process_status run(const clap_process& block);
    const clap_host_preset_load* hostPresetLoad() const;
};

// The factory's creation: null for an unknown id, a missing or incompatible
// host, or when memory runs out.
const clap_plugin* createPlugin(const clap_host* host, const char* pluginId);

} // namespace mellix::clap
