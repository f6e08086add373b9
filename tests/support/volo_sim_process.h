// Runs the built volo-sim with arguments and a standard input.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace volo::testing {

inline ProcessResult volo_sim(const std::vector<std::string>& arguments,
                              const std::string& input = "") {
  ProcessOptions options;
  options.arguments = arguments;
  options.input = input;
  return run_process(VOLO_SIM_BINARY, options);
}

}  // namespace volo::testing
