// The module's one factory: a static object that lives as long as the
// module, whose reference counting never frees it.
#pragma once

#include "abi/vst3/factory.h"

namespace mellix::vst3 {

abi::vst3::IPluginFactory3& pluginFactory();

} // namespace mellix::vst3
