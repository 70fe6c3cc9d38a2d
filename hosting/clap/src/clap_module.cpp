/*
 * Brings a plug-in entry to the point where its factory can be used, whether the entry comes from
 * a library on disk or is linked in. Both constructors end in open(), which checks the entry, runs
 * init and fetches the factory. A step that fails sets the error text and leaves factory null,
 * which is what loaded() tests.
 */
#include "hosting/clap/clap_module.h"

#include <cstring>

namespace mellix::hosting::clap {

ClapModule::ClapModule(const std::string& path) {
    library.emplace(path);
    if (!library->loaded()) {
        problem = "cannot load CLAP plug-in " + path + ": " + library->error();
        return;
    }
    entry = static_cast<const clap_plugin_entry*>(library->symbol("clap_entry"));
    if (entry == nullptr) {
        problem = path + " is not a CLAP plug-in: it exports no clap_entry";
        return;
    }
    open(path);
}

ClapModule::ClapModule(const clap_plugin_entry& linked, const std::string& path) : entry(&linked) {
    open(path);
}

void ClapModule::open(const std::string& path) {
    // Checked before init, so no function of an incompatible or incomplete entry is called.
    if (!clapVersionIsCompatible(entry->clap_version) || entry->init == nullptr ||
        entry->deinit == nullptr || entry->get_factory == nullptr) {
        problem = "CLAP plug-in " + path + " speaks an interface version this host does not";
        return;
    }
    initialised = entry->init(path.c_str());
    if (!initialised) {
        problem = "CLAP plug-in " + path + " refused to initialise";
        return;
    }
    factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr || factory->get_plugin_count(factory) == 0) {
        // An empty factory counts as not loaded, yet initialised stays true, so the destructor
        // still calls deinit.
        factory = nullptr;
        problem = "CLAP module " + path + " holds no plug-in";
    }
}

ClapModule::~ClapModule() {
    // The library member is destroyed after this body, so deinit runs before that.
    if (initialised)
        entry->deinit();
}

const clap_plugin_descriptor* ClapModule::descriptor(const char* id) const {
    if (factory == nullptr)
        return nullptr;
    const std::uint32_t count = factory->get_plugin_count(factory);
    // A null id skips the search and goes straight to the first descriptor.
    for (std::uint32_t i = 0; id != nullptr && i < count; ++i) {
        const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
        if (d != nullptr && d->id != nullptr && std::strcmp(d->id, id) == 0)
            return d;
    }
    return count > 0 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
}

} // namespace mellix::hosting::clap
