// The flight without the console: run on any thread, watched step by step by
// an observer, a run-time error coming back as a result instead of ending the
// process. A second program drives the flight through this; the program's own
// run keeps printing its table through the console operations.
//
// This header is the agreed interface; its implementation comes with the
// engine work (the flight's statements stay written once).
#pragma once

#include <array>

#include "console/arithmetic.h"
#include "sim/flight_model.h"

namespace volo {

enum class FlightPhase { powered, coasting };

// The five values of a table row, from the current parameters and state, in
// the order of the table's columns: elapsed x 1000, (mass_full - mass_spent)
// x 1000, acceleration, velocity x 3.6, height.
//   stored:  each column's intermediate rounded to binary32 (to nearest), as an
//            assignment would store it;
//   printed: the floor of the unrounded intermediate stored as binary32, the
//            number the table prints.
// overflow_column is 0 when all five fit, else the first column (1 to 5)
// whose store overflows: the program prints the columns before it, then ends
// with error 6.
struct TableRowValues {
  std::array<Single, 5> stored;
  std::array<Single, 5> printed;
  int overflow_column = 0;
};

TableRowValues table_row_values(const FlightParameters& parameters, const FlightState& state,
                                ArithmeticKind kind);

// How a flight ended. error_number 0: it ran to its final row. Otherwise the
// run-time error that the program would report (6 or 11), raised in `phase`
// at pass `pass` (0: the set-up, before the first pass), or while the values
// of a row of the table were formed (`in_row`; pass is then the pass after
// which that row follows, and for the final row `final_row` is set).
struct FlightOutcome {
  int error_number = 0;
  FlightPhase phase = FlightPhase::powered;
  int pass = 0;
  bool in_row = false;
  bool final_row = false;
};

// An observer is any object; each of these members is optional and is called
// only where it exists (a call that is not there costs nothing):
//
//   void setup(const FlightParameters&, const FlightState&);
//       once, after the set-up (masses in kilograms, area factor, steps).
//   void step(FlightPhase, int pass, const FlightParameters&, const FlightState&);
//       after every complete pass (powered passes 1 to 1000, coasting passes
//       whose velocity stayed positive), at the row test: row_counter already
//       counts the pass and is not yet reset.
//   void table_row(const FlightParameters&, const FlightState&, const TableRowValues&);
//       for each row the program's table prints (after every 100th pass and
//       the final row), once its values are known to fit.
//   void final_row(const FlightParameters&, const FlightState&);
//       the state that the final row shows (after the coasting phase's exit
//       pass, or after its 1000th pass).
//
// Passes after a fault are never shown; a faulting pass is not shown either.
struct NoObserver {};

// Runs the flight of the entered quantities (masses in grams, as typed) on
// the given arithmetic. Touches no global state: safe on any number of
// threads at once. Every value is bit for bit what the program computes.
template <class Observer>
FlightOutcome simulate_flight(FlightParameters parameters, ArithmeticKind kind,
                              Observer& observer);

inline FlightOutcome simulate_flight(FlightParameters parameters, ArithmeticKind kind) {
  NoObserver none;
  return simulate_flight(parameters, kind, none);
}

}  // namespace volo
