/*
 * Parks the body in a global so that start_run can be given a plain function, then gathers what
 * the run left on the PC.
 */
#include "tests/support/simulated_run.h"

#include "console/run.h"
#include "sim/program_flow.h"

namespace volo::testing {
namespace {

std::function<void()> g_body;

void call_body() { g_body(); }

}  // namespace

RunOutcome run_on(SimulatedPc& pc, std::function<void()> body) {
  g_body = std::move(body);
  RunOutcome outcome;
  try {
    start_run(pc, call_body);
  } catch (const SimulatedExit& exit) {
    // A body that ends without this exception leaves status 0.
    outcome.status = exit.status;
  }
  outcome.output = pc.standard_output;
  outcome.printer = pc.printer;
  return outcome;
}

RunOutcome run_flight_program(SimulatedPc& pc, const std::string& input) {
  pc.standard_input = input;
  return run_on(pc, [] { run_program(); });
}

}  // namespace volo::testing
