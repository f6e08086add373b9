// One flight as volo-sim reports it: the quantities flown, how it ended, its
// summary and, when asked for, its rows at a chosen cadence.
#pragma once

#include <array>
#include <vector>

#include "sim/flight_observer.h"
#include "volo-sim/summary.h"

namespace volo::vsim {

struct FlightRow {
  // The columns' values before the floor, for CSV and JSON: each the
  // program's value rounded to the nearest binary32, except where that
  // reaches the next whole number above the table's: there the binary32 just
  // below, so that every value's floor is the number the table prints.
  std::array<Single, 5> values;
  std::array<Single, 5> printed;  // the numbers volo's table prints
  // 0, or the first column whose value does not fit: the row ends the table
  // there, as volo's run ends with error 6 after the columns before it.
  int overflow_column = 0;
  bool final = false;  // the final row
};

struct FlightRecord {
  FlightOutcome outcome;
  FlightSummary summary;
  std::vector<FlightRow> rows;
};

// Flies the quantities. With `every` > 0 the rows are kept: one after every
// `every`th step, counted on across both phases, then the final row; with
// 100 they are volo's rows. A row whose values do not fit ends the rows.
FlightRecord fly(const Quantities& quantities, ArithmeticKind kind, int every);

// The English text of the run-time errors a flight can end with.
std::string_view flight_error_text(int error_number);

}  // namespace volo::vsim
