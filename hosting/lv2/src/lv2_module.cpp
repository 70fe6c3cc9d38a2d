/*
 * Looks up plug-in descriptors through a library's lv2_descriptor function, and drives one
 * instance straight through its descriptor's C function pointers. The instance is instantiated and
 * activated on construction, takes its port connections next and then runs; destruction
 * deactivates it before cleaning it up.
 */
#include "hosting/lv2/lv2_module.h"

namespace mellix::hosting::lv2 {

Lv2Module::Lv2Module(const std::string& path) : library(path) {
    descriptorAt = reinterpret_cast<LV2_Descriptor_Function>(library.symbol("lv2_descriptor"));
}

const LV2_Descriptor* Lv2Module::descriptor(std::uint32_t index) const {
    return descriptorAt != nullptr ? descriptorAt(index) : nullptr;
}

Lv2Instance::Lv2Instance(const LV2_Descriptor* descriptor, double sampleRate,
                         const std::string& bundle)
    : desc(descriptor) {
    if (desc == nullptr)
        return;
    // The feature array ends at its null entry, so this one offers the plug-in no host features.
    static const LV2_Feature* const noFeatures[] = {nullptr};
    handle = desc->instantiate(desc, sampleRate, bundle.c_str(), noFeatures);
    if (handle != nullptr && desc->activate != nullptr)
        desc->activate(handle);
}

Lv2Instance::~Lv2Instance() {
    if (handle == nullptr)
        return;
    // LV2 lets a descriptor leave out activate and deactivate.
    if (desc->deactivate != nullptr)
        desc->deactivate(handle);
    desc->cleanup(handle);
}

void Lv2Instance::connect(std::uint32_t port, void* data) {
    desc->connect_port(handle, port, data);
}

void Lv2Instance::connect(std::uint32_t port, const float* data) {
    desc->connect_port(handle, port, const_cast<float*>(data));
}

void Lv2Instance::reactivate() {
    desc->deactivate(handle);
    desc->activate(handle);
}

void Lv2Instance::run(std::uint32_t frames) {
    desc->run(handle, frames);
}

} // namespace mellix::hosting::lv2
