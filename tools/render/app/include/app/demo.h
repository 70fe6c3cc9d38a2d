// mellix-render --demo: renders synthesised material at a strength that
// shows the effect, writes the result, the dry material and a plot.
#pragma once

#include "app/render_options.h"

#include <string>

namespace mellix::render {

// Writes OUT, OUT's stem + "-input" (the dry material, same format) and a
// plot (--plot, else OUT's stem + ".png"), and prints the summary.
void runDemo(const RenderOptions& options, const std::string& outPath);

} // namespace mellix::render
