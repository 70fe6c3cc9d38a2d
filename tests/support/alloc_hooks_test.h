// A GoogleTest fixture over a test module built with the allocation hooks
// (alloc_hooks.cmake): loads it, takes its counters and never leaves a fault
// armed. Module is the format's loader (Vst2Module, Lv2Module, ...).
#pragma once

#include "support/alloc_hooks.h"

#include <gtest/gtest.h>

namespace mellix::test {

template <typename Module> class AllocHooksTest : public ::testing::Test {
  protected:
    explicit AllocHooksTest(const char* path) : module(path) {}
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        hooks = allocHooksOf(module);
        ASSERT_NE(hooks, nullptr);
        hooks->failAt = 0;
    }
    void TearDown() override {
        if (hooks != nullptr)
            hooks->failAt = 0;
    }

    Module module;
    MellixAllocHooks* hooks = nullptr;
};

} // namespace mellix::test
