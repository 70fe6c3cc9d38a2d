/*
 * Returns the LV2 bundle and module paths fixed by compile-time macros.
 */
#include "support/module_paths.h"

namespace mellix::test {

const char* lv2BundlePath() {
    return MELLIX_LV2_BUNDLE_PATH;
}

const char* lv2ModulePath() {
    return MELLIX_LV2_MODULE_PATH;
}

} // namespace mellix::test
