// The module's entry, factory, descriptor and what an instance declares,
// read through the loaded Mellix.clap as a scanner reads them.
#include "support/clap_fixture.h"

#include "abi/clap/preset_discovery.h"
#include "abi/clap/preset_load.h"
#include "model/identity.h"
#include "model/parameters.h"

#include <cstring>
#include <string>

namespace mellix::test {
namespace {

using ClapEntry = ClapTest;

// Each init needs its own deinit: the fixture's one and the two here make three, and two deinits
// leave one. Had the first deinit shut the module down, the creation at the end would fail.
TEST_F(ClapEntry, SpeaksVersionOneAndCountsNestedInit) {
    EXPECT_EQ(module.entry->clap_version.major, 1u);
    // The fixture's init is the first; two more nest inside it.
    EXPECT_TRUE(module.entry->init(clapPluginPath()));
    EXPECT_TRUE(module.entry->init(clapPluginPath()));
    module.entry->deinit();
    module.entry->deinit();
    // Still initialised: the factory answers and creates.
    ClapInstance fx(module, host);
    EXPECT_TRUE(fx);
}

// The id must match whole and in case, so one that is longer, shorter, empty, in capitals or null
// gets no factory. The right one gives the same pointer as the fixture holds.
TEST_F(ClapEntry, FactoryOnlyForItsExactId) {
    EXPECT_EQ(module.entry->get_factory("clap.plugin-factory"), module.factory);
    // The cast is needed because a bare nullptr has its own type, and the list's element type
    // could not be deduced as const char*.
    for (const char* id : {"clap.plugin-factory.x", "clap.plugin-factor", "", "CLAP.PLUGIN-FACTORY",
                           "clap.preset-discovery-factory", static_cast<const char*>(nullptr)})
        EXPECT_EQ(module.entry->get_factory(id), nullptr) << (id ? id : "null");
}

TEST_F(ClapEntry, OneDescriptorWithIdentityAndFeatures) {
    ASSERT_EQ(module.factory->get_plugin_count(module.factory), 1u);
    // Index 1 is the first one past the end when the count is 1.
    EXPECT_EQ(module.factory->get_plugin_descriptor(module.factory, 1), nullptr);
    const clap_plugin_descriptor* d = module.factory->get_plugin_descriptor(module.factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, "com.tallowpine.mellix");
    EXPECT_STREQ(d->name, "Mellix");
    EXPECT_STREQ(d->vendor, "tallowpine");
    EXPECT_STREQ(d->version, kVersionString);
    EXPECT_STREQ(d->description, kDescription);
    // Only a non-null pointer is asked of the links; their text is not checked.
    for (const char* text : {d->url, d->manual_url, d->support_url})
        EXPECT_NE(text, nullptr);
    std::vector<std::string> features;
    // The feature list ends with a null pointer and carries no count. The comparison below also
    // fixes the order of the entries.
    for (const char* const* f = d->features; *f != nullptr; ++f)
        features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "stereo", "transient-shaper"}));
}

TEST_F(ClapEntry, CreationRefusesUnknownIdsAndHostsAndCallsNoHost) {
    const clap_plugin_factory* f = module.factory;
    for (const char* id :
         {"com.tallowpine.mellix2", "com.tallowpine.mellix ", "com.tallowpine.melli", "",
          "COM.TALLOWPINE.MELLIX", static_cast<const char*>(nullptr)})
        EXPECT_EQ(f->create_plugin(f, host.record(), id), nullptr) << (id ? id : "null");
    EXPECT_EQ(f->create_plugin(f, nullptr, "com.tallowpine.mellix"), nullptr);
    // A copy that differs from the accepted host record only in its version, so a refusal can come
    // only from major version 0.
    clap_host old = *host.record();
    old.clap_version = {0, 9, 0};
    EXPECT_EQ(f->create_plugin(f, &old, "com.tallowpine.mellix"), nullptr);

    const clap_plugin* p = f->create_plugin(f, host.record(), "com.tallowpine.mellix");
    ASSERT_NE(p, nullptr);
    // Checked before init, which does query the host for an extension.
    EXPECT_EQ(host.log.extensionQueries, 0) << "create_plugin must not call the host";
    EXPECT_EQ(p->desc, f->get_plugin_descriptor(f, 0));
    EXPECT_TRUE(p->init(p));
    p->destroy(p);
    EXPECT_EQ(host.log.otherCalls, 0);
}

// The refused ids mix real CLAP extensions with near misses of served ones, such as a missing
// letter or a trailing space. Preset loading is not among them, since the plug-in serves it too
// and the next test uses it.
TEST_F(ClapEntry, ServesPortsParamsAndStateOnly) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    EXPECT_NE(fx.ports, nullptr);
    EXPECT_NE(fx.params, nullptr);
    EXPECT_NE(fx.state, nullptr);
    for (const char* id : {"clap.gui", "clap.note-ports", "clap.latency", "clap.tail",
                           "clap.render", "clap.audio-ports-config", "clap.params.x", "clap.param",
                           "clap.state ", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(fx.plugin->get_extension(fx.plugin, id), nullptr) << (id ? id : "null");
}

// A host that hands back a null record, another plug-in's, a copy of ours
// or ours with its data pointer gone gets each entry's failure, and the
// instance behind the real record is left as it was.
TEST_F(ClapEntry, EveryEntryRefusesARecordThatIsNotOurs) {
    // The functions are called through the real instance's tables while only the record argument
    // is swapped, so each entry has to recognise the record by itself. State is loaded beforehand,
    // so the values compared at the end are not merely those of a new instance.
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx && fx.load({0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 0, 0, 0x40, 0x3F}));
    const auto* presets = static_cast<const clap_plugin_preset_load*>(
        fx.plugin->get_extension(fx.plugin, CLAP_EXT_PRESET_LOAD));
    ASSERT_NE(presets, nullptr);
    const std::vector<double> before = fx.values();
    // Read after the load above, so that a rescan requested by that load is not blamed on the
    // calls below.
    const int rescans = host.log.rescans;

    const clap_plugin_descriptor otherDescriptor = *fx.plugin->desc;
    int otherData = 0;
    // The copy carries the right descriptor and data pointers; only its own address tells it from
    // the real record.
    clap_plugin copy = *fx.plugin;
    clap_plugin other = *fx.plugin;
    other.desc = &otherDescriptor;
    // Points to a plain int, so an entry that followed plugin_data before recognising the record
    // would treat that int as an instance.
    other.plugin_data = &otherData;
    clap_plugin noData = *fx.plugin;
    noData.plugin_data = nullptr;
    const struct {
        const char* what;
        const clap_plugin* record;
    } records[] = {{"null", nullptr}, {"copy", &copy}, {"other", &other}, {"no data", &noData}};

    // If a refused flush applied this event, parameter 0 would become 0.9 and the comparison with
    // the earlier values would fail.
    const EventList events = EventList().value(0, 0, 0.9);
    OutStream out;
    InStream in({0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F});
    clap_process block{};
    clap_param_info info{};
    clap_audio_port_info port{};
    // -1.0 lies outside the 0 to 1 range, so it cannot be mistaken for an answer; finding it
    // unchanged after the loop shows that the refused calls wrote nothing.
    double value = -1.0;
    char text[16] = "untouched";
    for (const auto& r : records) {
        SCOPED_TRACE(r.what);
        const clap_plugin* p = r.record;
        EXPECT_FALSE(fx.plugin->init(p));
        EXPECT_FALSE(fx.plugin->activate(p, 44100.0, 1, 4096));
        EXPECT_FALSE(fx.plugin->start_processing(p));
        EXPECT_EQ(fx.plugin->process(p, &block), CLAP_PROCESS_ERROR);
        EXPECT_EQ(fx.plugin->get_extension(p, CLAP_EXT_PARAMS), nullptr);
        // These four return nothing, so a wrong effect can show only in the checks made after the
        // loop.
        fx.plugin->stop_processing(p);
        fx.plugin->reset(p);
        fx.plugin->deactivate(p);
        fx.plugin->on_main_thread(p);

        EXPECT_EQ(fx.params->count(p), 0u);
        EXPECT_FALSE(fx.params->get_info(p, 0, &info));
        EXPECT_FALSE(fx.params->get_value(p, 0, &value));
        EXPECT_FALSE(fx.params->value_to_text(p, 0, 0.5, text, sizeof text));
        EXPECT_FALSE(fx.params->text_to_value(p, 0, "0.5", &value));
        fx.params->flush(p, events.input(), nullptr);
        EXPECT_FALSE(fx.state->save(p, out.stream()));
        EXPECT_FALSE(fx.state->load(p, in.stream()));
        EXPECT_EQ(fx.ports->count(p, true), 0u);
        EXPECT_FALSE(fx.ports->get(p, 0, true, &port));
        EXPECT_FALSE(
            presets->from_location(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "heavy"));
        // The copy shares its data pointer with the real instance, so a destroy that accepted it
        // would leave the later rounds and the final checks working on freed memory.
        fx.plugin->destroy(p);
    }
    EXPECT_EQ(value, -1.0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(out.bytes.empty());
    // The refusal has to come before the first read: not one byte of the stream may be consumed.
    EXPECT_EQ(in.position, 0u);
    EXPECT_EQ(host.log.rescans, rescans);
    EXPECT_EQ(host.log.otherCalls, 0);
    // The real instance: the values it had, and every entry still serves it.
    EXPECT_EQ(fx.values(), before);
    EXPECT_EQ(fx.params->count(fx.plugin), 3u);
    EXPECT_EQ(fx.ports->count(fx.plugin, true), 1u);
    EXPECT_EQ(fx.text(0, 0.5), "50 %");
    EXPECT_TRUE(fx.start());
}

TEST_F(ClapEntry, OneMainStereoPortEachWayInPlacePairWith64BitSamples) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    for (const bool input : {true, false}) {
        ASSERT_EQ(fx.ports->count(fx.plugin, input), 1u);
        clap_audio_port_info info;
        // The filler keeps a field that get leaves unset from passing as the zero expected for id
        // and in_place_pair.
        std::memset(&info, 0x55, sizeof info);
        ASSERT_TRUE(fx.ports->get(fx.plugin, 0, input, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_STREQ(info.name, input ? "Input" : "Output");
        // Compared as a whole, so an additional flag fails just as a missing one does.
        EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS);
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        EXPECT_EQ(info.in_place_pair, 0u) << "the other direction's port id";
        EXPECT_FALSE(fx.ports->get(fx.plugin, 1, input, &info));
        EXPECT_FALSE(fx.ports->get(fx.plugin, 0, input, nullptr));
    }
}

// Ids 0, 1 and 2 equal the table positions here. Hosts keep automation under the id, so changing
// one would detach it from its parameter.
TEST_F(ClapEntry, ParametersFromTheTableWithStableIds) {
    ClapInstance fx(module, host);
    ASSERT_TRUE(fx);
    ASSERT_EQ(fx.params->count(fx.plugin), 3u);
    const struct {
        clap_id id;
        const char* name;
        double defaultValue;
    } expected[] = {{0, "Mellix", 0.0}, {1, "Output", 1.0}, {2, "Dry/Wet", 1.0}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        clap_param_info info;
        std::memset(&info, 0x55, sizeof info);
        ASSERT_TRUE(fx.params->get_info(fx.plugin, i, &info));
        EXPECT_EQ(info.id, expected[i].id);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        // The declared default and the value a new instance reports are checked against the same
        // number: for Output both must be 1.0.
        EXPECT_EQ(info.default_value, expected[i].defaultValue);
        // Values right after creation are the defaults.
        EXPECT_EQ(fx.value(info.id), expected[i].defaultValue);
    }
    clap_param_info info;
    EXPECT_FALSE(fx.params->get_info(fx.plugin, 3, &info));
    EXPECT_FALSE(fx.params->get_info(fx.plugin, 0, nullptr));
    double v = 0.0;
    EXPECT_FALSE(fx.params->get_value(fx.plugin, 3, &v));
    // CLAP_INVALID_ID is the largest 32-bit id. As a signed index it would be -1, which an upper
    // bound alone would let through.
    EXPECT_FALSE(fx.params->get_value(fx.plugin, CLAP_INVALID_ID, &v));
    EXPECT_FALSE(fx.params->get_value(fx.plugin, 0, nullptr));
}

// A scanner's whole visit: create, init, extensions, infos, destroy, never
// activating; the only host call is the params extension query from init.
TEST_F(ClapEntry, ScanWithoutActivation) {
    // Three instances with one query each give the total of 3 expected below. Asking the plug-in
    // for its extensions must add nothing, whether it serves the id or not.
    for (int round = 0; round < 3; ++round) {
        ClapInstance fx(module, host);
        ASSERT_TRUE(fx);
        for (const char* id :
             {"clap.audio-ports", "clap.note-ports", "clap.params", "clap.gui", "clap.state"})
            fx.plugin->get_extension(fx.plugin, id);
    }
    EXPECT_EQ(host.log.extensionQueries, 3);
    EXPECT_EQ(host.log.otherCalls, 0);
}

} // namespace
} // namespace mellix::test
