// The one error type of the renderer: a message for the user, printed once by
// main (or by a batch worker) before a non-zero exit.
#pragma once

#include <stdexcept>
#include <string>

namespace mellix::render {

class RenderError : public std::runtime_error {
  public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace mellix::render
