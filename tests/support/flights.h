// Flights for tests: the worked example, and the program's flight run on the
// simulated PC with its table read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/flight_model.h"

namespace volo::testing {

FlightParameters worked_example();

// Flight `index` of a fixed random set: most in the ranges of model rockets
// (about one in ten of those faulting), the rest any finite values, from
// tiny to huge, with zeros, signs and subnormal values, so that faults,
// underflows and rows beyond the binary32 range all come up.
FlightParameters random_flight(std::uint64_t index);

// Flight `index` of a fixed random set near equilibrium: the thrust lies
// between the empty and the full weight, and the propellant is a small part
// of the mass (10^-6 to 10^-2 of it), so that the acceleration stays near
// zero through the burn. Its last operation, adding the gravity's -9.8 to a
// quotient of nearly 9.8, then cancels most of the quotient's bits: what is
// left of the binary64 quotient, with its rounding error, often lies exactly
// halfway between two binary32 values, where the double-extended value of the
// coprocessor may round the other way.
FlightParameters near_equilibrium_flight(std::uint64_t index);

// The six quantities as text, for a failure message.
std::string describe(const FlightParameters& p);

using Row = std::vector<long long>;

struct Flight {
  int status = 0;
  bool header = false;
  std::vector<Row> rows;
  std::string trailer;  // what follows the last row (the report of an error)
  std::string output;   // standard output, and what the printer received
  FlightState state;
  FlightParameters parameters;
};

// Runs run_flight on a PC with redirected standard output, the software
// arithmetic when `software`, and reads the table back.
Flight fly(FlightParameters parameters, bool software = false, FlightPath path = FlightPath::fast,
           bool printer_wanted = false);

}  // namespace volo::testing
