// What every host in hosting/ throws when a module cannot be loaded or
// driven: one clear message for the user, naming the module. The renderer
// turns it into its own error and exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace mellix::hosting {

class HostError : public std::runtime_error {
  public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace mellix::hosting
