/*
 * Fills the clap_host record a plug-in calls back into, together with the params extension.
 * `host_data` leads each callback to its ClapHost, where the call is noted in `log`; no request is
 * carried out.
 */
#include "hosting/clap/host_record.h"

#include <cstring>

namespace mellix::hosting::clap {

ClapHost& ClapHost::of(const clap_host* h) {
    return *static_cast<ClapHost*>(h->host_data);
}

// The host's functions, plain functions with the interface's calling
// convention (a lambda's would not be on 32-bit Windows).
struct ClapHost::Calls {
    static const void* CLAP_ABI extension(const clap_host* h, const char* id) {
        ClapHost& self = of(h);
        // Counted before the answer is chosen, so refused queries are included.
        ++self.log.extensionQueries;
        if (self.offerParams && id != nullptr && std::strcmp(id, CLAP_EXT_PARAMS) == 0)
            return &self.params;
        return nullptr;
    }
    // Serves restart, process, callback and flush requests alike, so the log cannot tell them
    // apart.
    static void CLAP_ABI request(const clap_host* h) { ++of(h).log.otherCalls; }
    static void CLAP_ABI rescan(const clap_host* h, std::uint32_t flags) {
        ++of(h).log.rescans;
        // Collects the flags of all rescans: 1 and then 4 leave 5.
        of(h).log.rescanFlags |= flags;
    }
    static void CLAP_ABI clear(const clap_host* h, clap_id, std::uint32_t) {
        ++of(h).log.otherCalls;
    }
};

ClapHost::ClapHost(Names names, bool offerParams) : offerParams(offerParams) {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    // Only the pointers are kept, so the texts must outlive this record.
    host.name = names.name;
    host.vendor = names.vendor;
    host.url = "";
    host.version = names.version;
    host.get_extension = Calls::extension;
    host.request_restart = Calls::request;
    host.request_process = Calls::request;
    host.request_callback = Calls::request;
    params.rescan = Calls::rescan;
    params.clear = Calls::clear;
    params.request_flush = Calls::request;
}

} // namespace mellix::hosting::clap
