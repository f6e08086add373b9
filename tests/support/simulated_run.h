// Whole runs of a program on the simulated PC, inside the test process.
#pragma once

#include <functional>
#include <string>

#include "platform/simulated_pc.h"

namespace volo::testing {

struct RunOutcome {
  int status = 0;
  std::string output;   // standard output, handle 1 and direct console output
  std::string printer;  // what the printer received
};

// Starts a run on the PC with the body as its program and gives what it left.
RunOutcome run_on(SimulatedPc& pc, std::function<void()> body);

// The flight program on a PC whose standard input and output are redirected,
// standard input holding `input`.
RunOutcome run_flight_program(SimulatedPc& pc, const std::string& input);

}  // namespace volo::testing
