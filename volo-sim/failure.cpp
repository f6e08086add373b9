/*
 * Both helpers throw a Failure that pairs the message with an exit status.
 */
#include "volo-sim/failure.h"

namespace volo::vsim {

void fail_usage(const std::string& message) { throw Failure(ExitStatus::usage, message); }

void fail_input_output(const std::string& message) {
  throw Failure(ExitStatus::input_output, message);
}

}  // namespace volo::vsim
