// The host record a plug-in receives at creation; its functions may be
// called from the plug-in's init on, never during creation.
#pragma once

#include "abi/clap/abi.h"

extern "C" {

struct clap_host {
    ::clap_version clap_version; // qualified: the member has the type's name
    void* host_data;             // the host's own
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // A host extension by id, or null; valid until the plug-in is destroyed.
    const void*(CLAP_ABI* get_extension)(const clap_host* host, const char* extension_id);
    void(CLAP_ABI* request_restart)(const clap_host* host);
    void(CLAP_ABI* request_process)(const clap_host* host);
    void(CLAP_ABI* request_callback)(const clap_host* host);
};

} // extern "C"

namespace mellix::abi::clap::layout {
static_assert(sizeof(clap_host) == byLayout(88, 48, 48));
static_assert(offsetof(clap_host, host_data) == byLayout(16, 12, 12));
static_assert(offsetof(clap_host, request_callback) == byLayout(80, 44, 44));
} // namespace mellix::abi::clap::layout
