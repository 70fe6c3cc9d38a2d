// The errors of the renderer: a message for the user, printed once by main
// (or by a batch worker) before a non-zero exit. A UsageError is a command
// line that cannot be right whatever the files hold (exit 2); every other
// RenderError is a render that failed (exit 1).
#pragma once

#include <stdexcept>
#include <string>

namespace mellix::render {

class RenderError : public std::runtime_error {
  public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

class UsageError : public RenderError {
  public:
    explicit UsageError(const std::string& message) : RenderError(message) {}
};

// The exit statuses, as --help and the docs give them.
inline constexpr int kExitRenderFailed = 1;
inline constexpr int kExitUsage = 2;

} // namespace mellix::render
