// The VST3 binary as a host meets it: exports, factory, class id, the one
// object's interfaces and reference count, buses, sample sizes and the
// lifecycle calls in every order hosts use.
#include "support/vst3_fixture.h"

#include "model/identity.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace mellix::test::vst3 {
namespace {

using Vst3Host = Vst3Test;

TEST_F(Vst3Host, FactoryDescribesOneAudioModuleClass) {
    IPluginFactory* factory = module.factory();
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "tallowpine");
    // Compared for equality, so kUnicode must be the only flag the factory reports.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfo one{};
    ASSERT_EQ(factory->getClassInfo(0, &one), kResultOk);
    EXPECT_EQ(one.cardinality, kManyInstances);
    EXPECT_STREQ(one.category, "Audio Module Class");
    EXPECT_STREQ(one.name, "Mellix");
    EXPECT_EQ(factory->getClassInfo(1, &one), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(-1, &one), kInvalidArgument);

    void* obj = nullptr;
    // A successful query adds a reference, which the release further down gives back. The cast
    // from void* is valid only because the id asked for and the pointer type name the same
    // interface; change both or neither.
    ASSERT_EQ(factory->queryInterface(kIPluginFactory3Iid.data(), &obj), kResultOk);
    auto* factory3 = static_cast<IPluginFactory3*>(obj);
    PClassInfo2 two{};
    ASSERT_EQ(factory3->getClassInfo2(0, &two), kResultOk);
    // The ids are compared as 16 raw bytes. This one ends in zeros, and a string comparison would
    // stop at the first of them and miss a difference behind it.
    EXPECT_EQ(std::memcmp(two.cid, one.cid, 16), 0);
    EXPECT_STREQ(two.category, "Audio Module Class");
    EXPECT_STREQ(two.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(two.vendor, "tallowpine");
    EXPECT_STREQ(two.version, kVersionString);
    EXPECT_STREQ(two.sdkVersion, "VST 3.7.14");
    EXPECT_EQ(two.classFlags, 0u);
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::memcmp(wide.cid, one.cid, 16), 0);
    // The 64 is the length of these fixed fields in the wide structure. The subcategories remain
    // narrow text even there, which is why they are compared with EXPECT_STREQ.
    EXPECT_EQ(utf8Of(wide.name, 64), "Mellix");
    EXPECT_EQ(utf8Of(wide.vendor, 64), "tallowpine");
    EXPECT_EQ(utf8Of(wide.version, 64), kVersionString);
    EXPECT_STREQ(wide.subCategories, "Fx|Dynamics");
    EXPECT_EQ(factory3->setHostContext(nullptr), kResultOk);
    factory3->release();

    // obj still holds the factory pointer released above, so the null check after this shows that
    // a failed query clears the caller's pointer and does not leave the stale one.
    EXPECT_EQ(factory->queryInterface(kIComponentIid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(Vst3Host, ClassIdIsDerivedFromTheVst2UniqueId) {
    // 'VST', 'mell', then "mellix" and three zeros: the migration rule's id.
    EXPECT_STREQ(uidText(0x5653546D, 0x656C6C6D, 0x656C6C69, 0x78000000).data(),
                 "5653546D656C6C6D656C6C6978000000");
    EXPECT_STREQ(kVst3ClassIdText, "5653546D656C6C6D656C6C6978000000");
#if defined(_WIN32)
    // Windows uses the memory layout of a COM GUID: the first word is little-endian, the second is
    // two little-endian halves (656C 6C6D becomes 6C 65 6D 6C), and the last eight bytes keep
    // their order.
    const unsigned char expected[16] = {0x6D, 0x54, 0x53, 0x56, 0x6C, 0x65, 0x6D, 0x6C,
                                        0x65, 0x6C, 0x6C, 0x69, 0x78, 0x00, 0x00, 0x00};
    const unsigned char component[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#else
    // Elsewhere the four words are stored highest byte first, so memory reads in the same order as
    // the text. Hosts compare these bytes directly, so the wrong layout would make the class
    // impossible to find.
    const unsigned char expected[16] = {0x56, 0x53, 0x54, 0x6D, 0x65, 0x6C, 0x6C, 0x6D,
                                        0x65, 0x6C, 0x6C, 0x69, 0x78, 0x00, 0x00, 0x00};
    const unsigned char component[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#endif
    EXPECT_EQ(std::memcmp(module.classId(), expected, 16), 0);
    // An interface id that every host knows checks the byte order independently of the plug-in's
    // own id.
    EXPECT_EQ(std::memcmp(kIComponentIid.data(), component, 16), 0);
}

TEST_F(Vst3Host, CreateInstanceRefusesOtherClassesAndMissingInterfaces) {
    IPluginFactory* factory = module.factory();
    // The variable's own address serves as a value that is surely not null, so the check after the
    // refused call can tell a cleared pointer from an untouched one. It is set again before the
    // next refusal for the same reason.
    void* obj = &obj;
    // Differs from the real class id only in the lowest bit of the last word, so a comparison that
    // stopped before the final byte would wrongly accept it.
    const Uid other = makeUid(0x5653546D, 0x656C6C6D, 0x656C6C69, 0x78000001);
    EXPECT_EQ(factory->createInstance(other.data(), kIComponentIid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    EXPECT_EQ(factory->createInstance(module.classId(), kIBStreamIid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // A null class id matches no class and gets the same answer as an unknown one. A null result
    // pointer is a different error, because there would be nowhere to put the object.
    EXPECT_EQ(factory->createInstance(nullptr, kIComponentIid.data(), &obj), kNoInterface);
    EXPECT_EQ(factory->createInstance(module.classId(), kIComponentIid.data(), nullptr),
              kInvalidArgument);
    // Any of the object's interfaces may be asked for first.
    for (const Uid& iid : {kIAudioProcessorIid, kIEditControllerIid, kFUnknownIid}) {
        ASSERT_EQ(factory->createInstance(module.classId(), iid.data(), &obj), kResultOk);
        // A count of zero after one release proves that creation hands over exactly one reference,
        // whichever interface was asked for first. A higher number would mean a leak for each
        // instance a host creates.
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
    }
}

TEST_F(Vst3Host, OneObjectAnswersForEveryInterfaceItImplements) {
    void* obj = nullptr;
    ASSERT_EQ(module.factory()->createInstance(module.classId(), kIComponentIid.data(), &obj),
              kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    struct Case {
        const char* name;
        Uid iid;
        bool answered;
    };
    const Case cases[] = {
        {"FUnknown", kFUnknownIid, true},
        {"IPluginBase", kIPluginBaseIid, true},
        {"IComponent", kIComponentIid, true},
        {"IAudioProcessor", kIAudioProcessorIid, true},
        {"IEditController", kIEditControllerIid, true},
        {"IConnectionPoint", kIConnectionPointIid, false},
        {"IProcessContextRequirements", kIProcessContextRequirementsIid, false},
        {"IPluginFactory", kIPluginFactoryIid, false},
        {"IBStream", kIBStreamIid, false},
    };
    FUnknown* identity = nullptr;
    // COM's identity rule: asking for FUnknown must give the same pointer whichever interface is
    // asked. Hosts compare these pointers to learn whether two interfaces belong to one object, so
    // this one is kept as the reference for the loop.
    ASSERT_EQ(component->queryInterface(kFUnknownIid.data(), reinterpret_cast<void**>(&identity)),
              kResultOk);
    std::uint32_t count = 2; // ours and the identity query's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked through each of the three interfaces, the same answer.
        FUnknown* through[3] = {};
        // These three queries each take a reference, given back at the end of the pass. That and
        // the releases inside keep the count at 2 from one case to the next, as the arithmetic
        // after the loop requires.
        ASSERT_EQ(
            component->queryInterface(kIComponentIid.data(), reinterpret_cast<void**>(&through[0])),
            kResultOk);
        ASSERT_EQ(component->queryInterface(kIAudioProcessorIid.data(),
                                            reinterpret_cast<void**>(&through[1])),
                  kResultOk);
        ASSERT_EQ(component->queryInterface(kIEditControllerIid.data(),
                                            reinterpret_cast<void**>(&through[2])),
                  kResultOk);
        void* first = nullptr;
        for (FUnknown* via : through) {
            // Starts as a value that is not null, so a refused query has to clear it actively to
            // pass.
            void* answer = reinterpret_cast<void*>(1);
            const tresult result = via->queryInterface(c.iid.data(), &answer);
            if (!c.answered) {
                EXPECT_EQ(result, kNoInterface);
                EXPECT_EQ(answer, nullptr);
                // A refused query takes no reference, so there is nothing to release; going on to
                // the releases below would call through a null pointer.
                continue;
            }
            ASSERT_EQ(result, kResultOk);
            ASSERT_NE(answer, nullptr);
            // The first answer sets the pointer for this case, and the other two routes must
            // return the very same one. It is reset for each case because different interfaces may
            // have different addresses within the object.
            if (first == nullptr)
                first = answer;
            EXPECT_EQ(answer, first);
            // Every answer leads back to the one identity.
            FUnknown* back = nullptr;
            static_cast<FUnknown*>(answer)->queryInterface(kFUnknownIid.data(),
                                                           reinterpret_cast<void**>(&back));
            EXPECT_EQ(back, identity);
            back->release();
            static_cast<FUnknown*>(answer)->release();
        }
        for (FUnknown* via : through)
            via->release();
    }
    // One count shared by every interface: up through one, down through another.
    IAudioProcessor* processor = nullptr;
    ASSERT_EQ(
        component->queryInterface(kIAudioProcessorIid.data(), reinterpret_cast<void**>(&processor)),
        kResultOk);
    ++count;
    // The numbers in full: the query raised the count from 2 to 3, this makes it 4, then the
    // releases return 3, 2 and 1, and the component's own brings 0. A separate counter for each
    // interface would break the sequence at identity's release.
    EXPECT_EQ(processor->addRef(), count + 1);
    EXPECT_EQ(identity->release(), count);
    EXPECT_EQ(processor->release(), count - 1);
    EXPECT_EQ(processor->release(), count - 2);
    // The last reference is gone here, so none of the pointers above may be used after this line.
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3Host, InitializeAndTerminateMayComeTwiceAndAgain) {
    Vst3Instance plugin(module);
    ASSERT_TRUE(plugin);
    EXPECT_NE(plugin.component->getControllerClassId(nullptr), kResultOk);
    TUID none{};
    // The call gives no class id because there is no separate controller class: the component
    // object is the controller too, and a host gets it by querying the component.
    EXPECT_EQ(plugin.component->getControllerClassId(none), kNotImplemented);
    // Component and controller are one object, so each round initializes it twice and terminates
    // it twice. Later rounds then show that a terminated object can be started again and still
    // process.
    for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(plugin.component->initialize(nullptr), kResultOk);
        EXPECT_EQ(plugin.controller->initialize(nullptr), kResultOk);
        plugin.start(48000.0);
        std::vector<float> l(64, 0.25f), r(64, -0.25f);
        EXPECT_EQ(plugin.process<float>(l.data(), r.data(), l.data(), r.data(), 64), kResultOk);
        EXPECT_EQ(plugin.processor->setProcessing(0), kResultOk);
        EXPECT_EQ(plugin.component->setActive(0), kResultOk);
        EXPECT_EQ(plugin.controller->terminate(), kResultOk);
        EXPECT_EQ(plugin.component->terminate(), kResultOk);
    }
    // The last round ended with terminate, so this checks one more start without any setup: the
    // state must still be readable and complete.
    EXPECT_EQ(plugin.component->initialize(nullptr), kResultOk);
    EXPECT_EQ(plugin.state().size(), 12u);
}

TEST_F(Vst3Host, BusesAreOneStereoMainBusEachWay) {
    Vst3Instance plugin(module);
    ASSERT_TRUE(plugin);
    IComponent* c = plugin.component;
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
    // 7 is no media type and 2 is no direction. The call returns a count and cannot report an
    // error, so unknown arguments must simply have no buses.
    EXPECT_EQ(c->getBusCount(7, kInput), 0);
    EXPECT_EQ(c->getBusCount(kAudio, 2), 0);
    for (int32 dir : {kInput, kOutput}) {
        BusInfo bus{};
        ASSERT_EQ(c->getBusInfo(kAudio, dir, 0, &bus), kResultOk);
        EXPECT_EQ(bus.mediaType, kAudio);
        EXPECT_EQ(bus.direction, dir);
        EXPECT_EQ(bus.channelCount, 2);
        EXPECT_EQ(bus.busType, kMain);
        EXPECT_EQ(bus.flags, BusInfo::kDefaultActive);
        EXPECT_EQ(utf8Of(bus.name), dir == kInput ? "Stereo In" : "Stereo Out");
        // Switching the one bus on and off is accepted in both directions. Index 1 and the event
        // type are refused because getBusCount announces neither.
        EXPECT_EQ(c->activateBus(kAudio, dir, 0, 1), kResultOk);
        EXPECT_EQ(c->activateBus(kAudio, dir, 0, 0), kResultOk);
        EXPECT_EQ(c->activateBus(kAudio, dir, 1, 1), kInvalidArgument);
        EXPECT_EQ(c->activateBus(kEvent, dir, 0, 1), kInvalidArgument);
    }
    BusInfo untouched{};
    // A marker the refused calls must leave alone. A host that overlooks the result code would
    // otherwise read a half-filled bus description.
    untouched.channelCount = 99;
    EXPECT_EQ(c->getBusInfo(kAudio, kInput, 1, &untouched), kInvalidArgument);
    EXPECT_EQ(c->getBusInfo(kEvent, kInput, 0, &untouched), kInvalidArgument);
    EXPECT_EQ(c->getBusInfo(kAudio, kInput, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(untouched.channelCount, 99);
    RoutingInfo in{}, out{};
    EXPECT_EQ(c->getRoutingInfo(&in, &out), kNotImplemented);
    EXPECT_EQ(c->setIoMode(kSimple), kNotImplemented);
}

TEST_F(Vst3Host, OnlyStereoInAndOutIsAccepted) {
    Vst3Instance plugin(module);
    ASSERT_TRUE(plugin);
    struct Case {
        std::vector<SpeakerArrangement> ins, outs;
        tresult expected;
    };
    // An arrangement is a mask with one bit for each speaker, so 0x7 stands for three channels.
    // The rows vary one side at a time, then both, then the number of buses, so accepting a match
    // on just one side would be caught.
    const Case cases[] = {
        {{kStereo}, {kStereo}, kResultTrue}, {{kMono}, {kStereo}, kResultFalse},
        {{kStereo}, {kMono}, kResultFalse},  {{kMono}, {kMono}, kResultFalse},
        {{0x7}, {0x7}, kResultFalse},        {{kStereo, kStereo}, {kStereo}, kResultFalse},
        {{}, {kStereo}, kResultFalse},       {{kStereo}, {}, kResultFalse},
    };
    for (const Case& c : cases) {
        // The rows are const, but the call takes pointers to writable arrangements, so each pass
        // works on copies.
        auto ins = c.ins;
        auto outs = c.outs;
        // An empty list goes in as a null pointer with a count of 0, so the counts have to be
        // checked before either array is read.
        EXPECT_EQ(plugin.processor->setBusArrangements(
                      ins.empty() ? nullptr : ins.data(), static_cast<int32>(ins.size()),
                      outs.empty() ? nullptr : outs.data(), static_cast<int32>(outs.size())),
                  c.expected)
            << ins.size() << " in, " << outs.size() << " out";
    }
    SpeakerArrangement arrangement = 0;
    // Asked after a series of refused proposals: none of them may have changed the layout, which
    // must still be stereo on both sides.
    EXPECT_EQ(plugin.processor->getBusArrangement(kInput, 0, &arrangement), kResultOk);
    EXPECT_EQ(arrangement, kStereo);
    EXPECT_EQ(plugin.processor->getBusArrangement(kOutput, 0, &arrangement), kResultOk);
    EXPECT_EQ(arrangement, kStereo);
    EXPECT_EQ(plugin.processor->getBusArrangement(kOutput, 1, &arrangement), kInvalidArgument);
    EXPECT_EQ(plugin.processor->getBusArrangement(kInput, 0, nullptr), kInvalidArgument);

    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample64), kResultTrue);
    // 2 and -1 lie just outside the two known sample sizes, one on each side. setupProcessing must
    // refuse the same 2, as the end of the lifecycle test checks.
    EXPECT_EQ(plugin.processor->canProcessSampleSize(2), kResultFalse);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(-1), kResultFalse);
    EXPECT_EQ(plugin.processor->getLatencySamples(), 0u);
    EXPECT_EQ(plugin.processor->getTailSamples(), kNoTail);
    // Null tells the host that the plug-in brings no window of its own, so the parameter
    // descriptions and display texts are all it has to build one from.
    EXPECT_EQ(plugin.controller->createView("editor"), nullptr);
}

// One step of a host's call sequence.
enum class Step { Init, Term, Setup, Active, Inactive, Processing, NotProcessing, Process };

TEST_F(Vst3Host, LifecycleCallsAreSafeInEveryOrderHostsUse) {
    using S = Step;
    const std::vector<std::vector<Step>> orders = {
        // The scanner's: never activated, yet told to stop processing.
        {S::Init, S::NotProcessing, S::Inactive, S::Term},
        // The engine's, with a second initialize for the controller side.
        {S::Init, S::Init, S::Setup, S::Active, S::Processing, S::Process, S::NotProcessing,
         S::Inactive, S::Term, S::Term},
        // A rate change while running.
        {S::Init, S::Setup, S::Active, S::Processing, S::Process, S::NotProcessing, S::Inactive,
         S::Setup, S::Active, S::Processing, S::Process},
        // Processing without any setup, or switched off but still called.
        {S::Process, S::Active, S::Process, S::Inactive, S::Process},
        {S::Processing, S::Processing, S::Process, S::NotProcessing, S::NotProcessing, S::Process},
        {S::Active, S::Active, S::Inactive, S::Inactive, S::Processing, S::Process},
        // Terminated while active and processing, then used again.
        {S::Setup, S::Active, S::Processing, S::Term, S::Process, S::Init, S::Active, S::Process},
        // Setup while active: applies from the next block.
        {S::Active, S::Processing, S::Setup, S::Process, S::Setup, S::Process},
    };
    for (std::size_t n = 0; n < orders.size(); ++n) {
        SCOPED_TRACE("order " + std::to_string(n));
        // A new instance for each order, so nothing that one sequence leaves behind, such as an
        // active state, can help or upset the next.
        Vst3Instance plugin(module);
        ASSERT_TRUE(plugin);
        std::vector<float> l(256), r(256);
        for (Step step : orders[n]) {
            ProcessSetup setup{kRealtime, kSample32, 1024, n % 2 == 0 ? 44100.0 : 96000.0};
            switch (step) {
            case S::Init:
                EXPECT_EQ(plugin.component->initialize(nullptr), kResultOk);
                break;
            case S::Term:
                EXPECT_EQ(plugin.component->terminate(), kResultOk);
                break;
            case S::Setup:
                EXPECT_EQ(plugin.processor->setupProcessing(&setup), kResultOk);
                break;
            case S::Active:
                EXPECT_EQ(plugin.component->setActive(1), kResultOk);
                break;
            case S::Inactive:
                EXPECT_EQ(plugin.component->setActive(0), kResultOk);
                break;
            case S::Processing:
                EXPECT_EQ(plugin.processor->setProcessing(1), kResultOk);
                break;
            case S::NotProcessing:
                EXPECT_EQ(plugin.processor->setProcessing(0), kResultOk);
                break;
            case S::Process:
                // A square wave of plus and minus 0.5 with a period of 50 samples, equal in both
                // channels. It is written again for each process step because processing happens
                // in place and has overwritten the input.
                for (std::size_t i = 0; i < l.size(); ++i)
                    l[i] = r[i] = 0.5f * static_cast<float>((i % 50) < 25 ? 1 : -1);
                EXPECT_EQ(plugin.process<float>(l.data(), r.data(), l.data(), r.data(), 256),
                          kResultOk);
                // A NaN or infinity would show that a step ran on state that was never set up.
                // ASSERT stops at the first bad sample, so one fault does not produce 256
                // messages.
                for (float x : l)
                    ASSERT_TRUE(std::isfinite(x));
                break;
            }
        }
        // Several orders end in terminate, so the state must be available even then, and in its
        // full size.
        EXPECT_EQ(plugin.state().size(), 12u);
    }
    // The second field is the sample size, and 2 is neither of the supported ones. The other
    // fields are ordinary, so the refusal can only come from that one.
    ProcessSetup bad{kRealtime, 2, 512, 44100.0};
    Vst3Instance plugin(module);
    EXPECT_EQ(plugin.processor->setupProcessing(&bad), kInvalidArgument);
    EXPECT_EQ(plugin.processor->setupProcessing(nullptr), kInvalidArgument);
}

TEST_F(Vst3Host, ModuleInfoMatchesTheBinary) {
    std::ifstream file(MELLIX_VST3_MODULEINFO_PATH);
    // Stops here if the file cannot be opened; otherwise the text would be empty and each search
    // below would fail without naming the real cause.
    ASSERT_TRUE(file) << MELLIX_VST3_MODULEINFO_PATH;
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    PClassInfo2 info{};
    void* obj = nullptr;
    ASSERT_EQ(module.factory()->queryInterface(kIPluginFactory2Iid.data(), &obj), kResultOk);
    // The strings are copied into the caller's structure, so info stays usable after the factory
    // reference is released on the next line.
    static_cast<IPluginFactory2*>(obj)->getClassInfo2(0, &info);
    static_cast<IPluginFactory2*>(obj)->release();
    const auto& w = kVst3ClassIdWords;
    // Built from the words and not from the id's bytes in memory, whose order differs between
    // platforms, so the same text is expected in the file everywhere.
    const std::string cid = uidText(w[0], w[1], w[2], w[3]).data();
    // A plain text search, not a JSON parser: the spacing after each colon has to match, and
    // position or nesting is not checked. Most values are taken from the binary, so changing one
    // there without the file fails. The subcategories are spelt out because the file lists them as
    // an array where the binary has "Fx|Dynamics".
    for (const std::string& expected :
         {"\"CID\": \"" + cid + "\"", std::string("\"Category\": \"") + info.category + "\"",
          std::string("\"Name\": \"") + info.name + "\"",
          std::string("\"Vendor\": \"") + info.vendor + "\"",
          std::string("\"Version\": \"") + info.version + "\"",
          std::string("\"SDKVersion\": \"") + info.sdkVersion + "\"",
          std::string("\"Sub Categories\": [\"Fx\", \"Dynamics\"]"),
          std::string("\"Cardinality\": 2147483647"), std::string("\"Unicode\": true")})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << " not in\n" << json;
}

} // namespace
} // namespace mellix::test::vst3
