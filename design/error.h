// The one error of reading a design: a line that names the file and, where
// there is one, the line or the part that is wrong, then what was expected.
#pragma once

#include <stdexcept>
#include <string>

namespace volo::design {

class DesignError : public std::runtime_error {
 public:
  explicit DesignError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace volo::design
