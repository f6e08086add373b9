// The volo model's flight as volo-sim reports it: its summary, the figures a
// rocketeer reads off it (apogee, burnout, maxima, the ejection delay) and
// how the flight ended, and, when asked for, its rows at a chosen cadence.
// Both are collected by an observer of the flight, never from the screen.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "sim/flight_model.h"
#include "sim/flight_observer.h"
#include "volo-sim/input/quantities.h"

namespace volo::vsim {

// `invalid`: quantities that cannot happen, flown as volo flies them; the
// warnings say why.
enum class VoloStatus { ok, no_liftoff, coast_limit, invalid, error };

// How a flight that ran ended: at its apogee, without lifting off, or still
// climbing when the coasting steps ran out.
enum class VoloEnd { apogee, no_liftoff, coast_limit };

struct VoloSummary {
  VoloStatus status = VoloStatus::ok;
  VoloEnd end = VoloEnd::apogee;
  int error_number = 0;         // status error: the program's run-time error
  std::string_view error_text;  // its English text

  // None when the flight did not reach an apogee (no_liftoff, coast_limit).
  std::optional<Single> apogee_m;       // greatest height of any step
  std::optional<Single> apogee_time_s;  // elapsed time of that step
  Single burnout_time_s;                // at the end of the powered phase
  Single burnout_height_m;
  Single burnout_velocity_m_s;
  Single max_velocity_m_s;  // of every step, the final one too
  Single max_acceleration_m_s2;
  Single liftoff_thrust_to_weight;
  std::optional<Single> ejection_delay_s;     // apogee time minus burn time
  std::optional<Single> recommended_delay_s;  // the motor's best listed delay
  Single end_height_m;                        // where the flight ended: its final step
  Single end_time_s;

  bool warn_low_thrust_to_weight = false;  // below 5
  bool warn_empty_above_full = false;
  bool warn_nonpositive_burn = false;   // a burn time not above 0
  bool warn_negative_quantity = false;  // a mass, thrust, diameter or drag below 0
  bool warn_delay_far = false;          // the best delay ejects over 2 s from the apogee
};

// Flies the quantities on the given arithmetic and sums the flight up.
// Thread-safe; the same bits on every arithmetic.
VoloSummary summarize_flight(const Quantities& quantities, ArithmeticKind kind);

// The same for many flights, summaries[i] that of quantities[i]: the same
// summaries, the flights flown side by side where the arithmetic gains by it.
void summarize_flights(std::span<const Quantities> quantities, ArithmeticKind kind,
                       std::span<VoloSummary> summaries);

std::string_view volo_status_name(VoloStatus status);  // "ok", "no_liftoff", ...

// The listed delay that ejects nearest the apogee (burn time + delay against
// the apogee time) without ejecting more than 1 s after it, or the least late
// when every one does; 0 only when no other is listed; of two as good, the
// shorter. None without delays or for a plugged motor.
std::optional<Single> recommended_delay(const Quantities& quantities, Single ejection_delay_s);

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
  VoloSummary summary;
  std::vector<FlightRow> rows;
};

// Flies the quantities. With `every` > 0 the rows are kept: one after every
// `every`th step, counted on across both phases, then the final row; with
// 100 they are volo's rows. A row whose values do not fit ends the rows.
FlightRecord fly(const Quantities& quantities, ArithmeticKind kind, int every);

// The English text of the run-time errors a flight can end with.
std::string_view flight_error_text(int error_number);

}  // namespace volo::vsim
