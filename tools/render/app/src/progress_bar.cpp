/*
 * Draws a progress bar on standard error by rewriting one line. The owner calls update with the
 * running frame count; finish, or the destructor, wipes the line.
 */
#include "app/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace mellix::render {

namespace {
constexpr int kWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
} // namespace

// Stays hidden unless standard error is a terminal; a positive total is also needed because update
// divides by it.
ProgressBar::ProgressBar(std::int64_t totalFrames, bool enabled)
    : total(totalFrames), shown(enabled && totalFrames > 0 && isatty(STDERR_FILENO) != 0) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::update(std::int64_t doneFrames) {
    if (!shown)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A file may yield more frames than its header promised (length
    // estimates of compressed formats): the bar stops at 100 %.
    const int permille = static_cast<int>(std::min<std::int64_t>(doneFrames, total) * 1000 / total);
    // Reaching 100 % skips the time limit, so the full bar is drawn.
    if (permille == lastPermille || (now - lastDraw < kRedrawInterval && permille < 1000))
        return;
    lastPermille = permille;
    lastDraw = now;
    const int filled = permille * kWidth / 1000;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), permille / 10);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!shown)
        return;
    // The bar takes 47 characters, so 48 spaces cover it. Clearing shown makes a second call do
    // nothing.
    std::fprintf(stderr, "\r%*s\r", kWidth + 8, "");
    std::fflush(stderr);
    shown = false;
}

} // namespace mellix::render
