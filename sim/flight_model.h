// The flight: a powered phase of 1000 steps over the burn time and a coasting
// phase of at most 1000 steps of 20 ms, with the table of its rows.
#pragma once

#include "console/statement_set.h"

namespace volo {

// The six entered quantities. The masses are entered in grams and become
// kilograms in the set-up; burn_time becomes 20 when coasting begins.
struct FlightParameters {
  Single burn_time;
  Single mass_full;
  Single mass_empty;
  Single thrust;
  Single diameter;
  Single drag_factor;
};

struct FlightState {
  Single area_factor;
  Single time_step;
  Single mass_step;
  Single mass_spent;
  Single drag;
  Single acceleration;
  Single velocity;
  Single velocity_previous;
  Single height;
  Single height_previous;
  Single elapsed;
  Single row_counter;
  Single step_counter;
};

// Integrates the flight and prints its table; the state is returned for
// whoever wants to look at it afterwards.
FlightState run_flight(FlightParameters& parameters, bool printer_wanted);

void print_table_header(bool printer_wanted);
void print_flight_row(const FlightParameters& parameters, const FlightState& state,
                      bool printer_wanted);

}  // namespace volo
