// Loading the module, the entry points and the record a host sees; requests
// in any order, including the ones a plug-in does not serve.
#include "support/host_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace mellix::test {
namespace {

using HostRecord = HostTest;

// Checks what a VST 2.4 host sees of the module: the entry points, the AEffect record that
// creation returns, and the answers to requests in odd orders or with bad arguments. Tests create
// plug-ins with Instance from the routine entry() returns, then act through the record's own
// function pointers, by wrapper or directly. The callback handed to creation is the plug-in's way
// back to the host, so several tests swap it or steer its answer through hostLog(). Answers to set
// up must be in place before an Instance is constructed, because the version query happens during
// creation.
TEST_F(HostRecord, FieldsAfterCreation) {
    Instance instance(entry());
    ASSERT_TRUE(instance);
    const AEffect* fx = instance.effect();
    EXPECT_EQ(fx->magic, 0x56737450);
    EXPECT_EQ(fx->numPrograms, 0);
    EXPECT_EQ(fx->numParams, 3);
    EXPECT_EQ(fx->numInputs, 2);
    EXPECT_EQ(fx->numOutputs, 2);
    EXPECT_EQ(fx->flags, 0x1030);
    EXPECT_EQ(fx->reserved1, 0);
    EXPECT_EQ(fx->reserved2, 0);
    EXPECT_EQ(fx->initialDelay, 0);
    EXPECT_EQ(fx->realQualities, 0);
    EXPECT_EQ(fx->offQualities, 0);
    EXPECT_EQ(fx->ioRatio, 1.0f);
    EXPECT_NE(fx->object, nullptr);
    EXPECT_EQ(fx->user, nullptr);
    EXPECT_EQ(fx->uniqueID, 0x6D656C6C);
    EXPECT_EQ(fx->version, 1);
    EXPECT_NE(fx->dispatcher, nullptr);
    EXPECT_NE(fx->process, nullptr);
    EXPECT_NE(fx->setParameter, nullptr);
    EXPECT_NE(fx->getParameter, nullptr);
    EXPECT_NE(fx->processReplacing, nullptr);
    EXPECT_NE(fx->processDoubleReplacing, nullptr);
    // The reserved tail has to be zero too, so a record built in uninitialised memory fails here.
    for (char byte : fx->future)
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(hostLog().versionQueries.load(), 1);
}

// Comparing the addresses shows that the two exported names cannot drift apart. Creating an
// instance through "main" then shows that the looked-up address really works as an entry point.
TEST_F(HostRecord, BothEntryPointsAreOneRoutine) {
    EXPECT_EQ(library.symbol("VSTPluginMain"), library.symbol("main"));
    auto viaMain = reinterpret_cast<VstPluginMainProc>(library.symbol("main"));
    Instance instance(viaMain);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance.effect()->uniqueID, 0x6D656C6C);
}

// An answer of 0 refuses creation, while the other answers tried are accepted, down to 2. The
// threshold is therefore not 2400: a host that reports an older interface still gets its instance.
TEST_F(HostRecord, VersionAnswerDecidesCreation) {
    struct Case {
        VstIntPtr answer;
        bool created;
    };
    for (const Case& c : {Case{0, false}, Case{2, true}, Case{2300, true}, Case{2400, true}}) {
        // Set before the constructor runs, since creation asks for the version and decides on this
        // answer.
        hostLog().versionAnswer = c.answer;
        Instance instance(entry());
        EXPECT_EQ(static_cast<bool>(instance), c.created) << "version answer " << c.answer;
    }
    EXPECT_EQ(entry()(nullptr), nullptr) << "a missing host callback gives null";
}

TEST_F(HostRecord, VersionQueryIsCalledWithNullEffectAndZeros) {
    // Static because the recorder has to become a plain function pointer, and a lambda with
    // captures cannot. It is cleared first because a static outlives one run of the test.
    static std::vector<std::vector<long long>> calls;
    calls.clear();
    auto recorder = [](AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) -> VstIntPtr {
        // Pointer and float arguments are recorded as yes/no values, so a correct query reads 1
        // for the null effect, then the opcode, 0, 0, and 1, 1 for the null pointer and the zero
        // float.
        calls.push_back({effect == nullptr, opcode, index, static_cast<long long>(value),
                         ptr == nullptr, opt == 0.0f});
        return 2400;
    };
    Instance instance(entry(), +recorder);
    ASSERT_TRUE(instance);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<long long>{1, audioMasterVersion, 0, 0, 1, 1}));
    // Drops the creation query, so that the final check sees just the calls made by the requests
    // below.
    calls.clear();
    // Nothing a host does afterwards makes the plug-in call back.
    instance.dispatch(effOpen);
    instance.dispatch(effMainsChanged, 0, 1);
    std::vector<float> left(64, 0.25f), right(64, -0.25f);
    instance.process(left, right);
    instance.setParameter(0, 0.5f);
    instance.dispatch(effMainsChanged, 0, 0);
    EXPECT_TRUE(calls.empty());
}

// Hosts talk to existing instances from inside the version callback of a new
// one, or create another instance there.
TEST_F(HostRecord, ReentrantRequestsFromTheVersionCallback) {
    // These are static so that the callback below can reach them without captures and still
    // convert to a function pointer.
    static AEffect* existing = nullptr;
    static VstPluginMainProc entryPoint = nullptr;
    static AEffect* nested = nullptr;
    static int depth = 0;
    Instance first(entry());
    ASSERT_TRUE(first);
    existing = first.effect();
    entryPoint = entry();
    auto reentrant = [](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
        if (opcode != audioMasterVersion)
            return 0;
        // These calls arrive while the second instance is still being created. If creation held a
        // non-recursive lock that they also need, the test would hang here.
        existing->dispatcher(existing, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        existing->setParameter(existing, 0, 0.75f);
        // The nested instance gets the fixture's callback instead of this one, so its own version
        // query does not come back into this lambda.
        if (depth++ == 0)
            nested = entryPoint(hostCallback);
        return 2400;
    };
    Instance second(entry(), +reentrant);
    ASSERT_TRUE(second);
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested, second.effect());
    EXPECT_EQ(first.getParameter(0), 0.75f);
    // The 0.75 written to the first instance must not show in the nested one, which still holds
    // the default.
    EXPECT_EQ(nested->getParameter(nested, 0), 0.0f);
    // No Instance owns the nested record, so it is closed by hand.
    EXPECT_EQ(nested->dispatcher(nested, effClose, 0, 0, nullptr, 0.0f), 1);
}

// Pins the exact answers, since hosts branch on them. Requests that are not served give 0, the
// precision request included, although the record offers both a float and a double routine. The
// automation query answers 1 even for 3 and -1, which are not parameter indexes.
TEST_F(HostRecord, InterfaceVersionAndDefaultAnswers) {
    Instance instance(entry());
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance.dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(instance.dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(instance.dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(instance.dispatch(effGetTailSize), 0);
    EXPECT_EQ(instance.dispatch(effGetProgram), 0);
    EXPECT_EQ(instance.dispatch(effEditGetRect), 0);
    EXPECT_EQ(instance.dispatch(effEditOpen), 0);
    EXPECT_EQ(instance.dispatch(effProcessEvents), 0);
    EXPECT_EQ(instance.dispatch(effSetBypass, 0, 1), 0);
    EXPECT_EQ(instance.dispatch(effSetProcessPrecision, 0, 1), 0);
    EXPECT_EQ(instance.dispatch(effShellGetNextPlugin), 0);
    for (VstInt32 index : {0, 3, -1})
        EXPECT_EQ(instance.dispatch(effCanBeAutomated, index), 1) << index;
}

// Every opcode the interface defines, and some it does not, with null
// pointers and extreme values: a defined answer and no fault.
TEST_F(HostRecord, EveryOpcodeWithNullPointersIsSafe) {
    Instance instance(entry());
    ASSERT_TRUE(instance);
    for (VstInt32 opcode = -2; opcode <= 90; ++opcode) {
        // Closing ends the instance, and the calls after it would use a dead record. It is left to
        // the end of the test.
        if (opcode == effClose)
            continue;
        // The value often carries a size or a switch, so zero, negative and very large ones are
        // each paired with a null pointer, index -7 and a NaN.
        for (VstIntPtr value : {VstIntPtr{0}, VstIntPtr{-1}, VstIntPtr{1} << 30})
            instance.dispatch(opcode, -7, value, nullptr, std::numeric_limits<float>::quiet_NaN());
    }
    // The sweep includes setters, so the parameter and the program name must still be at their
    // defaults: a null name or chunk was not taken as data.
    EXPECT_EQ(instance.getParameter(0), 0.0f);
    EXPECT_EQ(instance.text(effGetProgramName), "Default");
    EXPECT_EQ(instance.close(), 1);
}

TEST_F(HostRecord, NullOrForeignRecordGetsDefaultAnswers) {
    Instance instance(entry());
    ASSERT_TRUE(instance);
    AEffect* fx = instance.effect();
    AEffect foreign{};
    // The copy keeps every pointer of the real record and differs in the magic alone, so a default
    // answer can come from no other difference.
    std::memcpy(&foreign, fx, sizeof foreign);
    foreign.magic = 0;
    EXPECT_EQ(fx->dispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(fx->dispatcher(&foreign, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(fx->getParameter(nullptr, 1), 0.0f);
    // The copy still points at the real instance's object. A write accepted here would reach that
    // instance, and the last check of the test would read 0.5 instead of 0.
    fx->setParameter(&foreign, 0, 0.5f);
    float sample = 0.5f;
    float* channels[2] = {&sample, &sample};
    fx->processReplacing(nullptr, channels, channels, 1);
    fx->process(fx, channels, channels, 1); // the deprecated call does nothing
    EXPECT_EQ(sample, 0.5f);
    EXPECT_EQ(instance.getParameter(0), 0.0f);
}

// Hosts that never open, switch off without switching on, or close without
// switching off.
TEST_F(HostRecord, RequestsInAnyOrder) {
    {
        // Never opened or switched on, switched off twice and given a block size of 0: processing
        // must still run, and closing must still answer 1.
        Instance instance(entry());
        instance.dispatch(effMainsChanged, 0, 0);
        instance.dispatch(effMainsChanged, 0, 0);
        instance.dispatch(effSetBlockSize, 0, 0);
        instance.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
        std::vector<float> left(32, 0.1f), right(32, 0.2f);
        instance.process(left, right);
        EXPECT_EQ(instance.close(), 1);
    }
    {
        // The reverse case: switched on before opening, both requests repeated, then closed while
        // still on.
        Instance instance(entry());
        instance.dispatch(effMainsChanged, 0, 1);
        instance.dispatch(effOpen);
        instance.dispatch(effOpen);
        instance.dispatch(effMainsChanged, 0, 1);
        EXPECT_EQ(instance.close(), 1);
    }
}

// Four threads make 200 instances each, 800 in total, with creation, use and closing overlapping.
// Each thread reads back the value it has just set, so state shared by mistake or a race in
// creation has a chance to show.
TEST_F(HostRecord, ManyInstancesCreatedAndClosedOnSeveralThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 200; ++i) {
                Instance instance(entry());
                // A fatal assertion returns from the lambda, not from the test, so a failure here
                // ends this thread's loop while the others carry on.
                ASSERT_TRUE(instance);
                instance.setParameter(0, 0.5f);
                EXPECT_EQ(instance.getParameter(0), 0.5f);
            }
        });
    // Joined before the test body ends, because the threads call entry() through the fixture.
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace
} // namespace mellix::test
