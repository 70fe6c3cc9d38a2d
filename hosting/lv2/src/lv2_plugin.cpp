/*
 * Hosts one LV2 plug-in through lilv. Construction finds the plug-in in a lilv world and sorts its
 * ports into audio inputs, audio outputs, input controls and the rest; starting makes an instance
 * wired to the control values, and each block then connects the audio buffers and runs it. The
 * control values live in this object rather than in the instance, so they can be set before
 * starting and carry over to the next instance. The plug-in pointer belongs to the world, which is
 * therefore freed last.
 */
#include "hosting/lv2/lv2_plugin.h"

#include "hosting/common/host_error.h"

#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace mellix::hosting::lv2 {

namespace {

struct NodeFree {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeFree>;

// Borrows the node and leaves it to its owner. Null gives an empty text, so data a plug-in does
// not state shows as blank.
std::string nodeText(const LilvNode* node) {
    return node != nullptr ? lilv_node_as_string(node) : "";
}

// For lilv getters that return a new node, such as the name getters: the node is freed here once
// its text is copied.
std::string takeText(LilvNode* node) {
    const Node owned(node);
    return nodeText(owned.get());
}

std::string searchPathText() {
    const char* path = std::getenv("LV2_PATH");
    return path != nullptr ? std::string("LV2_PATH (") + path + ")" : "the default LV2 folders";
}

// Six decimals, so 0.5 reads as 0.500000. A text beyond 31 characters is cut to fit the buffer.
std::string valueText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

} // namespace

Lv2Plugin::Lv2Plugin(const std::string& where, bool isBundle) : HostedPlugin(where) {
    world = lilv_world_new();
    if (world == nullptr)
        throw HostError("cannot start the LV2 host (lilv) for " + where);
    // A constructor that throws does not run its own destructor, so the world has to be freed here
    // before the error goes on.
    try {
        findPlugin(where, isBundle);
        readPorts();
    } catch (...) {
        lilv_world_free(world);
        throw;
    }
}

Lv2Plugin::~Lv2Plugin() {
    // The instance must go before the world that holds the plug-in it was made from.
    stopProcessing();
    lilv_world_free(world);
}

void Lv2Plugin::findPlugin(const std::string& where, bool isBundle) {
    if (!isBundle) {
        // A URI does not say which folder holds the plug-in, so the installed bundles are all
        // loaded before the lookup.
        lilv_world_load_all(world);
        const Node uri(lilv_new_uri(world, where.c_str()));
        // Text that lilv cannot make a URI of leaves a null node, and ends in the same error as a
        // plug-in that is not installed.
        plugin =
            uri ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri.get()) : nullptr;
        if (plugin == nullptr)
            throw HostError("no LV2 plug-in " + where + " in " + searchPathText());
        return;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    // The error code form reports a file system failure without throwing, so it ends in the
    // HostError below.
    const fs::path dir = fs::absolute(where, error);
    if (error || !fs::is_regular_file(dir / "manifest.ttl", error))
        throw HostError("cannot load LV2 bundle " + where + ": it holds no manifest.ttl");
    // lilv names bundles by a directory URI, which ends in a slash.
    const Node bundle(lilv_new_file_uri(world, nullptr, (dir.lexically_normal() / "").c_str()));
    lilv_world_load_bundle(world, bundle.get());
    std::vector<const LilvPlugin*> found;
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, all) {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        // The list covers the whole world, so a plug-in counts only if it comes from the bundle
        // asked for.
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(p), bundle.get()))
            found.push_back(p);
    }
    if (found.empty())
        throw HostError("LV2 bundle " + where + " describes no plug-in");
    // A bundle path cannot say which of several plug-ins is meant. The error lists their URIs,
    // parted by commas, so that the user can name one instead.
    if (found.size() > 1) {
        std::string uris;
        for (const LilvPlugin* p : found)
            uris += (uris.empty() ? "" : ", ") + nodeText(lilv_plugin_get_uri(p));
        throw HostError("LV2 bundle " + where + " holds " + std::to_string(found.size()) +
                        " plug-ins (" + uris + "); give the URI of one with LV2_PATH set");
    }
    plugin = found.front();
}

// Sorts the ports by index into the lists that startProcessing and processBlock connect from. LV2
// wants a port connected unless it is marked optional, so a port this host has no buffer for stops
// the load here, before an instance exists.
void Lv2Plugin::readPorts() {
    const std::string uri = nodeText(lilv_plugin_get_uri(plugin));
    // Instances are made with no features, so a plug-in that requires one is refused now, with the
    // features named, rather than failing when processing starts.
    if (LilvNodes* required = lilv_plugin_get_required_features(plugin)) {
        std::string features;
        LILV_FOREACH(nodes, i, required)
        features += (features.empty() ? "" : ", ") + nodeText(lilv_nodes_get(required, i));
        // The collection is ours to free, and goes before the throw so that neither way out leaks
        // it.
        lilv_nodes_free(required);
        if (!features.empty())
            throw HostError("LV2 plug-in " + uri + " requires " + features +
                            ", which this host does not offer");
    }
    const Node input(lilv_new_uri(world, LV2_CORE__InputPort));
    const Node output(lilv_new_uri(world, LV2_CORE__OutputPort));
    const Node audio(lilv_new_uri(world, LV2_CORE__AudioPort));
    const Node control(lilv_new_uri(world, LV2_CORE__ControlPort));
    const Node optional(lilv_new_uri(world, LV2_CORE__connectionOptional));
    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    // lilv fills one float per port, audio ports included, so these arrays are indexed by port
    // number and not by parameter. NaN marks a value the port does not state.
    std::vector<float> minimum(count), maximum(count), preset(count);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), preset.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool in = lilv_port_is_a(plugin, port, input.get());
        const bool out = lilv_port_is_a(plugin, port, output.get());
        const std::string symbol = nodeText(lilv_port_get_symbol(plugin, port));
        if (lilv_port_is_a(plugin, port, audio.get()) && (in || out)) {
            (in ? audioIn : audioOut).push_back(i);
        } else if (lilv_port_is_a(plugin, port, control.get()) && in) {
            // Without a stated range the value is taken as already 0..1.
            const float lo = std::isnan(minimum[i]) ? 0.0f : minimum[i];
            const float hi = std::isnan(maximum[i]) ? 1.0f : maximum[i];
            // Without a default the control starts at its minimum: a port from -60 to 12 that
            // states none starts at -60.
            const float start = std::isnan(preset[i]) ? lo : preset[i];
            controls.push_back(
                {i, symbol, takeText(lilv_port_get_name(plugin, port)), lo, hi, start});
        } else if (lilv_port_is_a(plugin, port, control.get()) && out) {
            // The plug-in writes to this port, so the true flag makes startProcessing give it a
            // float in sink.
            others.push_back({i, true});
        } else if (lilv_port_has_property(plugin, port, optional.get())) {
            // LV2 allows a port marked connectionOptional to be connected to null, which is what
            // the false flag leads to.
            others.push_back({i, false});
        } else {
            throw HostError("LV2 plug-in " + uri + ": port " + std::to_string(i) + " (" + symbol +
                            ") is neither audio nor control, and needs connecting");
        }
    }
    // One slot per entry of others, so both share an index; the slots of optional ports stay
    // unused. The size is settled here because a running instance holds pointers into this
    // storage.
    sink.assign(others.size(), 0.0f);
}

std::string Lv2Plugin::parameterName(int index) const {
    return controls[static_cast<std::size_t>(index)].name;
}

std::string Lv2Plugin::parameterSymbol(int index) const {
    return controls[static_cast<std::size_t>(index)].symbol;
}

// Shows the value in the port's own units, not the normalised one: on a port from 20 to 20000, a
// setting of 0.5 shows as 10010.000000.
std::string Lv2Plugin::parameterDisplay(int index) const {
    return valueText(controls[static_cast<std::size_t>(index)].value);
}

// Normalised 0..1 against the port's range. A 0..1 port takes the value as
// it is, to the bit (-0 included), as a VST 2.4 parameter does.
float Lv2Plugin::parameter(int index) const {
    const Control& c = controls[static_cast<std::size_t>(index)];
    if (c.minimum == 0.0f && c.maximum == 1.0f)
        return c.value;
    // On a port from 20 to 20000 the value 10010 gives 9990 / 19980 = 0.5. A port whose bounds are
    // equal has no span to divide by and answers 0.
    return c.maximum != c.minimum ? (c.value - c.minimum) / (c.maximum - c.minimum) : 0.0f;
}

// The inverse of parameter: on a port from -60 to 12, 0.5 becomes -60 + 0.5 * 72 = -24. The result
// goes into the very float the instance's port is connected to, so the next run reads it without a
// further call.
void Lv2Plugin::setParameter(int index, float value) {
    Control& c = controls[static_cast<std::size_t>(index)];
    c.value = c.minimum == 0.0f && c.maximum == 1.0f ? value
                                                     : c.minimum + value * (c.maximum - c.minimum);
}

void Lv2Plugin::setState(std::span<const std::uint8_t>) {
    throw HostError("LV2 plug-in " + location() + " keeps no state beyond its control values");
}

// An empty text means the asked precision can be rendered; otherwise the text gives the reason,
// worded to follow the plug-in's name.
std::string Lv2Plugin::missingPath(bool doublePrecision) const {
    if (doublePrecision)
        return "is an LV2 plug-in, whose audio is 32-bit float only; render it without --double";
    return {};
}

void Lv2Plugin::startProcessing(double sampleRate, int, bool) {
    stopProcessing();
    // A fresh instance: it starts from the plug-in's first state.
    instance = lilv_plugin_instantiate(plugin, sampleRate, nullptr);
    if (instance == nullptr)
        throw HostError("LV2 plug-in " + location() + " failed to instantiate");
    // The instance keeps these addresses, so controls must not grow or be reordered while it
    // lives. The values are left as they are, so settings made before starting apply from the
    // first block.
    for (Control& c : controls)
        lilv_instance_connect_port(instance, c.port, &c.value);
    for (std::size_t i = 0; i < others.size(); ++i)
        lilv_instance_connect_port(instance, others[i].port,
                                   others[i].controlOutput ? &sink[i] : nullptr);
    // The audio ports are still unconnected at this point: processBlock connects them before it
    // runs the instance, which is soon enough for LV2.
    lilv_instance_activate(instance);
}

// Does nothing without an instance, so startProcessing and the destructor can both call it
// unconditionally. Deactivation has to come before the instance is freed.
void Lv2Plugin::stopProcessing() {
    if (instance == nullptr)
        return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    instance = nullptr;
}

// Needs a started instance. Channels follow the order of the audio ports, not the port numbers: if
// ports 2 and 3 are the audio inputs, inputs[0] goes to port 2 and inputs[1] to port 3. The ports
// are connected anew for each block, so the caller may pass different buffers every time.
void Lv2Plugin::processBlock(float** inputs, float** outputs, int frames) {
    for (std::size_t ch = 0; ch < audioIn.size(); ++ch)
        lilv_instance_connect_port(instance, audioIn[ch], inputs[ch]);
    for (std::size_t ch = 0; ch < audioOut.size(); ++ch)
        lilv_instance_connect_port(instance, audioOut[ch], outputs[ch]);
    lilv_instance_run(instance, static_cast<std::uint32_t>(frames));
}

std::string Lv2Plugin::pluginId() const {
    return nodeText(lilv_plugin_get_uri(plugin));
}

std::string Lv2Plugin::name() const {
    return takeText(lilv_plugin_get_name(plugin));
}

// Works from the plug-in's description and the sorted port lists, so no instance is needed.
PluginIdentity Lv2Plugin::identity() const {
    PluginIdentity id;
    const std::string uri = nodeText(lilv_plugin_get_uri(plugin));
    auto line = [&](const std::string& key, const std::string& value) {
        id.lines.push_back({key, value});
    };
    line("LV2 plug-in", uri);
    line("bundle", nodeText(lilv_plugin_get_bundle_uri(plugin)));
    line("binary", nodeText(lilv_plugin_get_library_uri(plugin)));
    line("name", name());
    line("author", takeText(lilv_plugin_get_author_name(plugin)));
    line("class", nodeText(lilv_plugin_class_get_label(lilv_plugin_get_class(plugin))));
    line("inputs", std::to_string(audioIn.size()));
    line("outputs", std::to_string(audioOut.size()));
    line("processing", "32-bit float");
    InfoSection ports{"ports", {}};
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        std::string kind;
        const LilvNodes* classes = lilv_port_get_classes(plugin, port);
        // A port can belong to several classes, so their names are joined with spaces, as in
        // "InputPort AudioPort".
        LILV_FOREACH(nodes, c, classes) {
            std::string name = nodeText(lilv_nodes_get(classes, c));
            // Keeps what follows the '#', so a URI ending in "#AudioPort" gives AudioPort. Without
            // a '#', find returns npos, adding 1 wraps it to 0, and nothing is erased.
            name.erase(0, name.find('#') + 1);
            kind += (kind.empty() ? "" : " ") + name;
        }
        ports.rows.push_back(
            {std::to_string(i) + " " + nodeText(lilv_port_get_symbol(plugin, port)), kind});
    }
    id.sections.push_back(std::move(ports));
    return id;
}

} // namespace mellix::hosting::lv2
