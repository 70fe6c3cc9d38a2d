// A progress bar on standard error, drawn only on a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace mellix::render {

class ProgressBar {
  public:
    // Shown when `enabled` and standard error is a terminal.
    ProgressBar(std::int64_t totalFrames, bool enabled);
    ~ProgressBar();
    void update(std::int64_t doneFrames);
    // Clears the bar's line.
    void finish();

  private:
    std::int64_t total;
    bool shown;
    int lastPermille = -1;
    std::chrono::steady_clock::time_point lastDraw{};
};

} // namespace mellix::render
