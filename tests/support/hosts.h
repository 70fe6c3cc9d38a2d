// The hosts the tests drive the built modules with, all from hosting/, by
// the names the tests use, with where those modules are.
#pragma once

#include "hosting/clap/clap_instance.h"
#include "hosting/clap/streams.h"
#include "hosting/vst2/instance.h"
#include "hosting/vst2/vst2_module.h"
#include "hosting/vst3/memory_stream.h"
#include "hosting/vst3/vst3_module.h"
#include "support/module_paths.h"

namespace mellix::test {

using hosting::ModuleLibrary;
using hosting::vst2::hostCallback;
using hosting::vst2::HostCallLog;
using hosting::vst2::hostLog;
using hosting::vst2::Instance;
using hosting::vst2::Vst2Module;

using hosting::clap::ClapHostLog;
using hosting::clap::ClapInstance;
using hosting::clap::ClapModule;
using hosting::clap::EventList;
using hosting::clap::InStream;
using hosting::clap::OutputEvents;
using hosting::clap::OutStream;
using hosting::clap::StereoBlock;

// The CLAP host record, named as the tests' host.
class ClapTestHost : public hosting::clap::ClapHost {
  public:
    explicit ClapTestHost(bool offerParams = true)
        : ClapHost({"Mellix test host", "tallowpine", "1.0"}, offerParams) {}
};

namespace vst3 {
using namespace hosting::vst3;
}

} // namespace mellix::test
