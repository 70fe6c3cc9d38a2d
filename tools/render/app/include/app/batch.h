// Batch rendering: each input into a directory, every file in a worker
// process of its own (this program run again on that one file), because the
// plug-in's noise counters are shared by all instances in a process and a
// file must come out exactly as if rendered alone.
#pragma once

#include "app/render_options.h"

#include <string>
#include <vector>

namespace mellix::render {

// Renders every input into `dir`, `jobs` workers at a time. A failing file
// is reported by name and the others go on. True if all succeeded.
bool runBatch(const RenderOptions& options, const std::vector<std::string>& inputs,
              const std::string& dir, int jobs);

} // namespace mellix::render
