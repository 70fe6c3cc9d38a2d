// Checks every plug-in format's renders share: its state is the VST 2.4
// build's chunk, presets move both ways, and a batch gives each file's
// single render.
#pragma once

#include "render_test_support.h"

#include <string>
#include <vector>

namespace mellix::render::test {

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b);

// `plugin` is the --plugin option naming the format's build; `tag` names its
// files in `dir`. The state saved through it is the VST 2.4 chunk, raw and in
// a .fxp either build reads, and a render from a VST 2.4 preset equals the
// VST 2.4 render from it.
void expectPresetsAreTheVst2State(const std::vector<std::string>& plugin, const std::string& tag,
                                  const ScratchDir& dir);

// A batch of `inputs` (files in `dir`) through `plugin` with `options` gives
// each file's single render through the default plug-in.
void expectBatchEqualsSingleRenders(const std::vector<std::string>& plugin,
                                    const std::vector<std::string>& options,
                                    const std::vector<std::string>& inputs, const ScratchDir& dir);

} // namespace mellix::render::test
