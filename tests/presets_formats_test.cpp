// Every factory preset through every format's own mechanism, in our hosts:
// the LV2 preset through lilv, CLAP through preset discovery and preset-load,
// VST3 through its .vstpreset file, VST 2.4 through its .fxp. Each must end
// in the same 12-byte state, the one the model's table encodes.
#include "abi/bytes/byte_order.h"
#include "abi/clap/preset_discovery.h"
#include "abi/clap/preset_load.h"
#include "abi/presets/fx_preset.h"
#include "model/identity.h"
#include "model/presets.h"
#include "model/state_codec.h"
#include "support/hosts.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace mellix::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Builds the reference that the four format tests compare against. The table's values go through
// encodeState and the bytes are compared whole, so a difference in one bit of one value fails the
// test.
Bytes expectedState(const FactoryPreset& p) {
    const StateChunk chunk = encodeState(p.values);
    return Bytes(chunk.begin(), chunk.end());
}

// A file that cannot be opened gives an empty vector and no error, because the iterator of a
// failed stream equals the end iterator at once. Callers must therefore check the size before they
// read fields.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a little-endian T at byte offset `at` and widens it to 64 bits. The test for `at >
// b.size()` has to come first, since otherwise the unsigned subtraction would wrap to a huge
// number. In an 88-byte file, an 8-byte read at 84 leaves 88 - 84 = 4 bytes and throws.
template <typename T> std::uint64_t little(const Bytes& b, std::size_t at) {
    if (at > b.size() || b.size() - at < sizeof(T))
        throw std::out_of_range("a field past the end of the file");
    return abi::loadLittleEndian<T>(b.data() + at);
}

// Unlike little(), this does no bounds check: the caller must have shown that at + size lies
// within b. Vst3PresetFile does so with its assertions on the file size and on the list offset.
std::string text(const Bytes& b, std::size_t at, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), size);
}

// The test parameter is an index into kFactoryPresets, not a preset, so a test can use the same
// number to look into lists that a plug-in returns in table order.
class PresetFormats : public ::testing::TestWithParam<std::size_t> {
  protected:
    const FactoryPreset& preset() const { return kFactoryPresets[GetParam()]; }
};

// --- LV2: the bundle as lilv reads it, the preset found among the plug-in's
// related resources by its URI, its label, bank and port values.

struct UridMap {
    std::map<std::string, LV2_URID> ids;
    // Numbers URIs from 1 in the order they are first asked for, as 0 means "no URID" in LV2.
    // emplace leaves an existing entry alone, so a repeated URI gets its first number back.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& ids = static_cast<UridMap*>(handle)->ids;
        return ids.emplace(uri, LV2_URID(ids.size() + 1)).first->second;
    }
};

// Context for emitValue, which lilv calls with a port symbol and a bare pointer. The plugin and
// world are needed to turn the symbol into a port index; count shows afterwards how many values
// really arrived, since a port that was never emitted would just stay 0 in values.
struct EmittedValues {
    const LilvPlugin* plugin;
    LilvWorld* world;
    ParameterValues values{};
    int count = 0;
};

// The port's index is used directly as the parameter's index, so the bundle's parameter ports must
// come first and in table order. A failed ASSERT leaves just this callback, not the test; the
// value is then not counted, and the test's check of count fails too.
void emitValue(const char* symbol, void* data, const void* value, std::uint32_t size,
               std::uint32_t) {
    auto& out = *static_cast<EmittedValues*>(data);
    LilvNode* name = lilv_new_string(out.world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(out.plugin, name);
    // Freed before the assertions, which may return early.
    lilv_node_free(name);
    ASSERT_NE(port, nullptr) << symbol;
    // Guards the memcpy below, which copies sizeof(float) bytes whatever lilv passed.
    ASSERT_EQ(size, sizeof(float));
    const std::uint32_t index = lilv_port_get_index(out.plugin, port);
    ASSERT_LT(index, kNumParameters);
    std::memcpy(&out.values[index], value, sizeof(float));
    ++out.count;
}

TEST_P(PresetFormats, Lv2PresetThroughLilv) {
    LilvWorld* world = lilv_world_new();
    const std::string bundleUri = std::string("file://") + MELLIX_LV2_BUNDLE_PATH;
    LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
    // Loads this one bundle instead of searching the LV2 path, so a copy of the plug-in installed
    // on the machine cannot be tested by mistake.
    lilv_world_load_bundle(world, bundle);
    LilvNode* pluginUri = lilv_new_uri(world, kLv2Uri);
    const LilvPlugin* plugin =
        lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    ASSERT_NE(plugin, nullptr);

    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    LilvNode* bankProperty = lilv_new_uri(world, LV2_PRESETS__bank);
    // The collection belongs to the caller, but the nodes in it do not. `found` will point into
    // it, so it must stay alive until the preset has been read and is freed at the end.
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    // An exact count catches a preset left over in the bundle as well as one that is absent.
    EXPECT_EQ(lilv_nodes_size(related), kFactoryPresets.size());
    const std::string wanted = std::string(kLv2Uri) + "#preset-" + preset().slug;
    const LilvNode* found = nullptr;
    LILV_FOREACH(nodes, i, related) {
        const LilvNode* node = lilv_nodes_get(related, i);
        if (wanted == lilv_node_as_uri(node))
            found = node;
        // The label is in the manifest: readable before the preset's file is.
        LilvNode* name = lilv_world_get(world, node, label, nullptr);
        EXPECT_NE(name, nullptr) << lilv_node_as_uri(node);
        lilv_node_free(name);
    }
    ASSERT_NE(found, nullptr) << wanted;
    // Reads the preset's own file into the world. The state below is built from what the world
    // holds, so without this step the port values would not be there.
    lilv_world_load_resource(world, found);
    LilvNode* name = lilv_world_get(world, found, label, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(lilv_node_as_string(name), preset().name);
    LilvNode* bank = lilv_world_get(world, found, bankProperty, nullptr);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(std::string(lilv_node_as_uri(bank)), std::string(kLv2Uri) + "#bank-factory");

    UridMap ids;
    LV2_URID_Map map{&ids, UridMap::map};
    LilvState* state = lilv_state_new_from_world(world, &map, found);
    ASSERT_NE(state, nullptr);
    EmittedValues emitted{plugin, world};
    lilv_state_emit_port_values(state, emitValue, &emitted);
    EXPECT_EQ(emitted.count, kNumParameters);
    // The emitted floats go through the same encoder as the expected ones, so the comparison is of
    // the 12 state bytes, as for the other formats.
    const StateChunk chunk = encodeState(emitted.values);
    EXPECT_EQ(Bytes(chunk.begin(), chunk.end()), expectedState(preset()));

    lilv_state_free(state);
    lilv_node_free(bank);
    lilv_node_free(name);
    lilv_nodes_free(related);
    lilv_node_free(bankProperty);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    lilv_node_free(pluginUri);
    lilv_node_free(bundle);
    // The world goes last: the nodes, the state and the plug-in pointer all depend on it.
    lilv_world_free(world);
}

// --- CLAP: an indexer and a metadata receiver that record what the provider
// declares, then a host that offers params and preset-load.

struct Indexed {
    // These copies still hold the provider's own pointers, and the provider is destroyed before
    // indexWith returns. After that the test looks just at kind, flags and whether location is
    // null; the text of the name is copied into locationNames for that reason.
    std::vector<clap_preset_discovery_location> locations;
    std::vector<std::string> locationNames;
    std::vector<std::pair<std::string, std::string>> presets; // name, load key
    std::vector<std::string> pluginIds;
};

// Indexer and receiver carry the same Indexed in their data pointers, so what the provider
// declares in init and in get_metadata ends up in one place.
Indexed& indexedOf(const clap_preset_discovery_indexer* i) {
    return *static_cast<Indexed*>(i->indexer_data);
}
Indexed& indexedOf(const clap_preset_discovery_metadata_receiver* r) {
    return *static_cast<Indexed*>(r->receiver_data);
}

// Static functions, because the CLAP structs take plain C function pointers. Declarations are
// accepted with true even where nothing is recorded, so the provider has no cause to stop early.
struct IndexerCalls {
    static bool CLAP_ABI filetype(const clap_preset_discovery_indexer*,
                                  const clap_preset_discovery_filetype*) {
        return true;
    }
    static bool CLAP_ABI location(const clap_preset_discovery_indexer* i,
                                  const clap_preset_discovery_location* l) {
        indexedOf(i).locations.push_back(*l);
        indexedOf(i).locationNames.push_back(l->name != nullptr ? l->name : "");
        return true;
    }
    static bool CLAP_ABI soundpack(const clap_preset_discovery_indexer*,
                                   const clap_preset_discovery_soundpack*) {
        return true;
    }
    static const void* CLAP_ABI extension(const clap_preset_discovery_indexer*, const char*) {
        return nullptr;
    }
    static void CLAP_ABI error(const clap_preset_discovery_metadata_receiver*, std::int32_t,
                               const char*) {}
    static bool CLAP_ABI begin(const clap_preset_discovery_metadata_receiver* r, const char* name,
                               const char* key) {
        // The load key may be null in CLAP, and a std::string must not be built from a null
        // pointer.
        indexedOf(r).presets.emplace_back(name, key != nullptr ? key : "");
        return true;
    }
    static void CLAP_ABI pluginId(const clap_preset_discovery_metadata_receiver* r,
                                  const clap_universal_plugin_id* id) {
        indexedOf(r).pluginIds.push_back(std::string(id->abi) + ":" + id->id);
    }
    // Fills four slots of the receiver that share this signature; their contents are not tested.
    static void CLAP_ABI text(const clap_preset_discovery_metadata_receiver*, const char*) {}
    static void CLAP_ABI flags(const clap_preset_discovery_metadata_receiver*, std::uint32_t) {}
    static void CLAP_ABI times(const clap_preset_discovery_metadata_receiver*, clap_timestamp,
                               clap_timestamp) {}
    static void CLAP_ABI extra(const clap_preset_discovery_metadata_receiver*, const char*,
                               const char*) {}
};

// Plays the indexing host for one factory id, in the order CLAP asks for: factory, descriptor,
// create, init, metadata, destroy. Failures use ADD_FAILURE with a return, since ASSERT macros
// work only in functions returning void. On failure the result is empty, which the caller's check
// for one location then catches.
Indexed indexWith(const clap_plugin_entry& entry, const char* factoryId) {
    Indexed out;
    const auto* factory =
        static_cast<const clap_preset_discovery_factory*>(entry.get_factory(factoryId));
    if (factory == nullptr) {
        ADD_FAILURE() << "no factory under " << factoryId;
        return out;
    }
    EXPECT_EQ(factory->count(factory), 1u);
    const clap_preset_discovery_provider_descriptor* desc = factory->get_descriptor(factory, 0);
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);
    clap_preset_discovery_indexer indexer{CLAP_VERSION,
                                          "test",
                                          "tallowpine",
                                          "",
                                          "1",
                                          &out,
                                          IndexerCalls::filetype,
                                          IndexerCalls::location,
                                          IndexerCalls::soundpack,
                                          IndexerCalls::extension};
    // An unknown provider id has to be refused, not answered with the one provider there is.
    EXPECT_EQ(factory->create(factory, &indexer, "no.such.provider"), nullptr);
    const clap_preset_discovery_provider* provider = factory->create(factory, &indexer, desc->id);
    if (provider == nullptr) {
        ADD_FAILURE() << "the provider was not created";
        return out;
    }
    // The provider declares its locations during init, through the indexer's callback. Without
    // this call out.locations would be empty and the loop below would ask for nothing.
    EXPECT_TRUE(provider->init(provider));
    const clap_preset_discovery_metadata_receiver receiver{&out,
                                                           IndexerCalls::error,
                                                           IndexerCalls::begin,
                                                           IndexerCalls::pluginId,
                                                           IndexerCalls::text,
                                                           IndexerCalls::flags,
                                                           IndexerCalls::text,
                                                           IndexerCalls::text,
                                                           IndexerCalls::times,
                                                           IndexerCalls::text,
                                                           IndexerCalls::extra};
    // get_metadata calls back into begin and pluginId, which append to other vectors of `out`, so
    // the iteration over locations stays valid.
    for (const clap_preset_discovery_location& l : out.locations)
        EXPECT_TRUE(provider->get_metadata(provider, l.kind, l.location, &receiver));
    provider->destroy(provider);
    return out;
}

// host_data holds the address of this object, so it must not be copied or moved once constructed,
// and it has to outlive the plug-in created with it.
struct PresetHost {
    clap_host host{};
    clap_host_params params{};
    clap_host_preset_load presetLoad{};
    int rescans = 0;
    std::uint32_t rescanFlags = 0;
    std::vector<std::string> loaded;
    std::vector<std::string> errors;

    static PresetHost& of(const clap_host* h) { return *static_cast<PresetHost*>(h->host_data); }
    // Any other extension id gets null, so the plug-in has to load a preset with nothing but
    // params and preset-load from its host.
    static const void* CLAP_ABI extension(const clap_host* h, const char* id) {
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
            return &of(h).params;
        if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0)
            return &of(h).presetLoad;
        return nullptr;
    }
    // One empty function for the three requests of clap_host and the flush request of params: the
    // test never answers them.
    static void CLAP_ABI request(const clap_host*) {}
    // Flags are gathered over the calls, so the test finds the values bit whichever rescan carried
    // it.
    static void CLAP_ABI rescan(const clap_host* h, std::uint32_t flags) {
        ++of(h).rescans;
        of(h).rescanFlags |= flags;
    }
    static void CLAP_ABI clear(const clap_host*, clap_id, std::uint32_t) {}
    static void CLAP_ABI onError(const clap_host* h, std::uint32_t, const char*, const char* key,
                                 std::int32_t, const char*) {
        of(h).errors.push_back(key != nullptr ? key : "");
    }
    // The plug-in must report back the location it was given: kind plug-in with a null path.
    static void CLAP_ABI onLoaded(const clap_host* h, std::uint32_t kind, const char* location,
                                  const char* key) {
        EXPECT_EQ(kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_EQ(location, nullptr);
        of(h).loaded.push_back(key != nullptr ? key : "");
    }

    PresetHost() {
        host = {CLAP_VERSION, this,   "preset test host", "tallowpine", "", "1", extension, request,
                request,      request};
        params = {rescan, clear, request};
        presetLoad = {onError, onLoaded};
    }
};

TEST_P(PresetFormats, ClapPresetThroughDiscoveryAndPresetLoad) {
    ClapModule module{clapPluginPath()};
    ASSERT_TRUE(module.loaded()) << module.error();
    // Both the current id and the compatibility id must lead to the same presets, as a host may
    // know just one of them.
    for (const char* id :
         {CLAP_PRESET_DISCOVERY_FACTORY_ID, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT}) {
        const Indexed indexed = indexWith(*module.entry, id);
        ASSERT_EQ(indexed.locations.size(), 1u) << id;
        EXPECT_EQ(indexed.locations[0].kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_EQ(indexed.locations[0].location, nullptr);
        EXPECT_EQ(indexed.locations[0].flags, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        EXPECT_FALSE(indexed.locationNames[0].empty());
        ASSERT_EQ(indexed.presets.size(), kFactoryPresets.size());
        // The provider has to list the presets in table order, since the same index is used on
        // both sides.
        EXPECT_EQ(indexed.presets[GetParam()].first, preset().name);
        EXPECT_EQ(indexed.presets[GetParam()].second, preset().slug);
        EXPECT_EQ(indexed.pluginIds.at(GetParam()), std::string("clap:") + kClapId);
    }

    PresetHost host;
    const clap_plugin* plugin = module.factory->create_plugin(module.factory, &host.host, kClapId);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    for (const char* id : {CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT}) {
        const auto* load =
            static_cast<const clap_plugin_preset_load*>(plugin->get_extension(plugin, id));
        ASSERT_NE(load, nullptr) << id;
        // A key that is no preset, or the wrong kind of location, is refused
        // and reported.
        EXPECT_FALSE(
            load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "nope"));
        // The slug is a valid one here, so the refusal can come only from the kind of location.
        EXPECT_FALSE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/x",
                                         preset().slug));
        EXPECT_EQ(host.errors.size(), 2u);
        // Cleared so that the second extension id starts from zero and again has to give exactly
        // two errors.
        host.errors.clear();
        host.rescans = 0;
        ASSERT_TRUE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                                        preset().slug));
        EXPECT_GE(host.rescans, 1);
        EXPECT_TRUE(host.rescanFlags & CLAP_PARAM_RESCAN_VALUES);
        ASSERT_FALSE(host.loaded.empty());
        // `loaded` is not cleared between the two ids, so the newest entry is the one to compare.
        EXPECT_EQ(host.loaded.back(), preset().slug);

        const auto* state =
            static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        OutStream out;
        // The plug-in is neither activated nor asked to process in this test, so the preset has to
        // reach the saved state directly.
        ASSERT_TRUE(state->save(plugin, out.stream()));
        EXPECT_EQ(out.bytes, expectedState(preset())) << id;
    }
    plugin->destroy(plugin);
}

// --- VST3: the file's header and chunk list read as a host reads them, the
// Comp chunk given to the component and the controller.

TEST_P(PresetFormats, Vst3PresetFile) {
    const Bytes file =
        readFile(std::string(MELLIX_VST3_PRESET_DIR) + "/" + preset().name + ".vstpreset");
    // The size follows from the fields read below: a header of 4 + 4 + 32 + 8 = 48 bytes, the
    // 12-byte state, and a list of 28 bytes, 48 + 12 + 28 = 88.
    ASSERT_EQ(file.size(), 88u);
    EXPECT_EQ(text(file, 0, 4), "VST3");
    EXPECT_EQ(little<std::uint32_t>(file, 4), 1u);
    EXPECT_EQ(text(file, 8, 32), kVst3ClassIdText);
    // The file's 64-bit offsets, checked against its size before they index
    // it (std::size_t is 32 bits on 32-bit targets).
    const std::uint64_t listAt = little<std::uint64_t>(file, 40);
    // 28 is the list with one entry: 4 for "List", 4 for the count, then 4 for the chunk's id and
    // 8 each for its offset and size.
    ASSERT_LE(listAt + 28, file.size());
    const auto list = static_cast<std::size_t>(listAt);
    EXPECT_EQ(text(file, list, 4), "List");
    ASSERT_EQ(little<std::uint32_t>(file, list + 4), 1u);
    EXPECT_EQ(text(file, list + 8, 4), "Comp");
    const std::uint64_t offsetAt = little<std::uint64_t>(file, list + 12),
                        sizeAt = little<std::uint64_t>(file, list + 20);
    // The chunk must end before the list begins, which also keeps the iterators below inside the
    // file.
    ASSERT_LE(offsetAt + sizeAt, list);
    const auto offset = static_cast<std::size_t>(offsetAt);
    const auto size = static_cast<std::size_t>(sizeAt);
    const Bytes comp(file.begin() + offset, file.begin() + offset + size);

    vst3::Vst3Module module{vst3::vst3PluginPath()};
    ASSERT_TRUE(module.loaded()) << module.error();
    vst3::Vst3Instance plugin(module);
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin.restore(comp), vst3::kResultOk);
    // The controller gets a stream of its own over the same bytes, so it reads from the start
    // whatever the component consumed.
    vst3::MemoryStream controllerStream(comp);
    ASSERT_EQ(plugin.controller->setComponentState(&controllerStream), vst3::kResultOk);
    EXPECT_EQ(plugin.state(), expectedState(preset()));
    // getParamNormalized returns a double; cast back to float, it must equal the table's value
    // exactly, without a tolerance.
    for (std::int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(static_cast<float>(plugin.controller->getParamNormalized(std::uint32_t(i))),
                  preset().values[std::size_t(i)]);
}

// --- VST 2.4: the .fxp read by the codec that checks its every field, then
// its chunk as a host hands it over, a program chunk (index 1); the plug-in
// keeps no programs.

TEST_P(PresetFormats, Vst2ProgramFile) {
    const Bytes file = readFile(std::string(MELLIX_VST2_PRESET_DIR) + "/" + preset().name + ".fxp");
    // 72 bytes are 60 of header, program name and chunk size, followed by the 12-byte state.
    ASSERT_EQ(file.size(), 72u);
    const abi::FxPreset fxp = abi::readFxPreset(file);
    EXPECT_EQ(fxp.kind, abi::FxKind::ProgramChunk);
    EXPECT_EQ(fxp.formatVersion, 1);
    EXPECT_EQ(fxp.fxId, kVst2UniqueId);
    EXPECT_EQ(fxp.fxVersion, kVendorVersion);
    EXPECT_EQ(fxp.chunkCount, kNumParameters);
    EXPECT_EQ(fxp.program.name, preset().name);
    const Bytes chunk(fxp.chunk.begin(), fxp.chunk.end());
    ASSERT_EQ(chunk.size(), 12u);

    Vst2Module library(pluginPath());
    ASSERT_TRUE(library.loaded()) << library.error();
    Instance instance(library.entry());
    ASSERT_TRUE(instance);
    // No programs, yet the chunk flag is set: a host has to move the settings as an opaque chunk,
    // which is what the .fxp carries.
    EXPECT_EQ(instance.effect()->numPrograms, 0);
    EXPECT_TRUE(instance.effect()->flags & effFlagsProgramChunks);
    instance.restore(chunk, true);
    EXPECT_EQ(instance.chunk(true), expectedState(preset()));
    for (std::int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(instance.getParameter(i), preset().values[std::size_t(i)]);
}

// GoogleTest allows only letters, digits and underscores in these names, so a slug like "a-b"
// becomes "a_b". Names must also be unique, so two slugs must not differ just in '-' against '_'.
std::string caseName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char* c = kFactoryPresets[info.param].slug; *c != 0; ++c)
        name += *c == '-' ? '_' : *c;
    return name;
}

// The end of Range is exclusive, so the indices run from 0 to size - 1, and a preset added to the
// table is tested in the four formats without a change here.
INSTANTIATE_TEST_SUITE_P(Factory, PresetFormats,
                         ::testing::Range<std::size_t>(0, kFactoryPresets.size()), caseName);

} // namespace
} // namespace mellix::test
