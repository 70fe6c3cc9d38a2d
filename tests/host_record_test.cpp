// The record a host sees after loading the library and calling its entry.
#include "support/test_host.h"

#include <gtest/gtest.h>

namespace mellix::test {
namespace {

class HostRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        hostLog().versionQueries = 0;
        hostLog().otherCalls = 0;
        hostLog().versionAnswer = kVstVersion;
        ASSERT_TRUE(library.loaded()) << library.error();
    }
    void TearDown() override {
        EXPECT_EQ(hostLog().otherCalls.load(), 0) << "plug-in called its host";
    }
    PluginLibrary library{pluginPath()};
};

TEST_F(HostRecord, FieldsAfterCreation) {
    Instance instance(library.entry());
    ASSERT_TRUE(instance);
    const AEffect* fx = instance.effect();
    EXPECT_EQ(fx->magic, 0x56737450);
    EXPECT_EQ(fx->numPrograms, 0);
    EXPECT_EQ(fx->numParams, 3);
    EXPECT_EQ(fx->numInputs, 2);
    EXPECT_EQ(fx->numOutputs, 2);
    EXPECT_EQ(fx->flags, 0x1030);
    EXPECT_EQ(fx->uniqueID, 0x6D656C6C);
    EXPECT_EQ(fx->version, 1);
    EXPECT_EQ(fx->initialDelay, 0);
    EXPECT_EQ(fx->ioRatio, 1.0f);
    EXPECT_NE(fx->processReplacing, nullptr);
    EXPECT_NE(fx->processDoubleReplacing, nullptr);
    EXPECT_EQ(hostLog().versionQueries.load(), 1);
}

} // namespace
} // namespace mellix::test
