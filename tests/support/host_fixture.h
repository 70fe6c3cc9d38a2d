// A GoogleTest fixture that loads the built plug-in module and fails the test
// if the plug-in calls its host beyond the entry point's version query.
#pragma once

#include "support/hosts.h"

#include <gtest/gtest.h>

namespace mellix::test {

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hostLog().versionQueries = 0;
        hostLog().otherCalls = 0;
        hostLog().versionAnswer = kVstVersion;
        ASSERT_TRUE(library.loaded()) << library.error();
        ASSERT_NE(library.entry(), nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(hostLog().otherCalls.load(), 0) << "the plug-in called its host";
    }

    VstPluginMainProc entry() const { return library.entry(); }

    Vst2Module library{pluginPath()};
};

} // namespace mellix::test
