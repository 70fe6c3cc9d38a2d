// The raw LV2 driver from hosting/, by the names the tests use, with where
// the bundle and its module are.
#pragma once

#include "hosting/lv2/lv2_module.h"
#include "support/module_paths.h"

namespace mellix::test {

using hosting::lv2::Lv2Instance;
using hosting::lv2::Lv2Module;

} // namespace mellix::test
