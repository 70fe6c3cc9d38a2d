// The host record a CLAP plug-in is created with. It offers the params
// extension only (rescan is what a state load may call), answers every
// request by doing nothing, and logs what the plug-in asked: the tests and
// the fuzzer read the log, the renderer ignores it.
#pragma once

#include "abi/clap/host.h"
#include "abi/clap/params.h"

#include <cstdint>

namespace mellix::hosting::clap {

// What the plug-in asked of its host.
struct ClapHostLog {
    int extensionQueries = 0;
    int rescans = 0;
    std::uint32_t rescanFlags = 0;
    int otherCalls = 0; // restart, process, callback, clear, flush requests
};

class ClapHost {
  public:
    // How the host names itself to the plug-in.
    struct Names {
        const char* name;
        const char* vendor;
        const char* version;
    };
    explicit ClapHost(Names names, bool offerParams = true);
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    const clap_host* record() const { return &host; }
    // The records themselves, for a host that leaves some of their
    // functions out, as a careless host might.
    clap_host& hostRecord() { return host; }
    clap_host_params& paramsRecord() { return params; }

    ClapHostLog log;
    bool offerParams;

  private:
    struct Calls;
    clap_host host{};
    clap_host_params params{};
    static ClapHost& of(const clap_host* h);
};

} // namespace mellix::hosting::clap
