#include "tests/support/flights.h"

#include <sstream>

#include "tests/support/simulated_run.h"
#include "tests/support/values.h"

namespace volo::testing {

FlightParameters worked_example() {
  return {single(1), single(60), single(50), single(5), single(25), single(0.75f)};
}

Flight fly(FlightParameters parameters, bool software, FlightPath path, bool printer_wanted) {
  SimulatedPc pc;
  if (software) pc.environment_entries["NO87"] = "";
  Flight flight;
  RunOutcome r = run_on(pc, [&] {
    flight.parameters = parameters;
    flight.state = run_flight(flight.parameters, printer_wanted, path);
  });
  flight.status = r.status;
  flight.output = r.output + r.printer;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("tempo {msec}", 0) == 0) {
      flight.header = true;
      continue;
    }
    std::istringstream fields(line);
    Row row;
    long long v;
    while (fields >> v) row.push_back(v);
    if (!row.empty() && fields.eof()) {
      flight.rows.push_back(row);
    } else if (!line.empty()) {
      flight.trailer += line;
    }
  }
  return flight;
}

}  // namespace volo::testing
