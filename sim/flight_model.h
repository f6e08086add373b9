// The flight: a powered phase of 1000 steps over the burn time and a coasting
// phase of at most 1000 steps of 20 ms, with the table of its rows.
#pragma once

#include <array>
#include <string_view>

#include "console/statement_set.h"

namespace volo {

// The six entered quantities. The masses are entered in grams and become
// kilograms in the set-up; burn_time becomes 20 when coasting begins.
// (`Num` is the binary32 type of the arithmetic that runs the statements;
// the program's records hold Singles.)
template <class Num>
struct BasicFlightParameters {
  Num burn_time;
  Num mass_full;
  Num mass_empty;
  Num thrust;
  Num diameter;
  Num drag_factor;
};

template <class Num>
struct BasicFlightState {
  Num area_factor;
  Num time_step;
  Num mass_step;
  Num mass_spent;
  Num drag;
  Num acceleration;
  Num velocity;
  Num velocity_previous;
  Num height;
  Num height_previous;
  Num elapsed;
  Num row_counter;
  Num step_counter;
};

using FlightParameters = BasicFlightParameters<Single>;
using FlightState = BasicFlightState<Single>;

enum class FlightPhase { powered, coasting };

// How the program's run computes the passes: `fast` runs them on the fast
// arithmetic of the selected kind and goes back to the checked one only to
// report a fault; `checked` runs every operation on the checked arithmetic.
// Both print the same bytes and report a fault at the same place.
enum class FlightPath { fast, checked };

// The table's header, one text to a column.
inline constexpr std::array<std::string_view, 5> kTableHeader = {
    "tempo {msec}", "peso {gr} ", "acc. {m/s2}", "vel. {K/h}", "dis. {m}"};

// Integrates the flight and prints its table; the state is returned for
// whoever wants to look at it afterwards.
FlightState run_flight(FlightParameters& parameters, bool printer_wanted,
                       FlightPath path = FlightPath::fast);

void print_table_header(bool printer_wanted);
void print_flight_row(const FlightParameters& parameters, const FlightState& state,
                      bool printer_wanted);

}  // namespace volo
