// The summary of one flight: the figures a rocketeer reads off it (apogee,
// burnout, maxima, the ejection delay) and how the flight ended.
//
// This header is the agreed interface between the commands; the summary is
// collected by an observer of the flight, never from the screen.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"
#include "sim/flight_model.h"

namespace volo::vsim {

// The six quantities as entered (masses in grams), and where they came from.
struct Quantities {
  FlightParameters entered;
  std::string motor_name;          // empty when no motor file was used
  std::vector<Single> delays_s;    // the motor's listed ejection delays, if any
  bool plugged = false;            // the motor has no ejection charge
  // With a motor file: the rocket's mass without a motor and the motor's
  // loaded and propellant masses (grams), from which the full and the empty
  // mass follow where they were not given.
  std::optional<Single> rocket_g;
  double motor_loaded_g = 0;
  double motor_propellant_g = 0;
  bool full_follows = false;
  bool empty_follows = false;
};

enum class FlightStatus { ok, no_liftoff, coast_limit, error };

struct FlightSummary {
  FlightStatus status = FlightStatus::ok;
  int error_number = 0;            // status error: the program's run-time error
  std::string_view error_text;     // its English text

  Single apogee_m;                 // greatest height of any step
  Single apogee_time_s;            // elapsed time of that step
  Single burnout_time_s;           // at the end of the powered phase
  Single burnout_height_m;
  Single burnout_velocity_m_s;
  Single max_velocity_m_s;
  Single max_acceleration_m_s2;
  Single liftoff_thrust_to_weight;
  Single ejection_delay_s;         // apogee time minus burn time
  std::optional<Single> recommended_delay_s;  // nearest listed delay

  bool warn_low_thrust_to_weight = false;     // below 5
  bool warn_empty_above_full = false;
};

// Flies the quantities on the given arithmetic and sums the flight up.
// Thread-safe; the same bits on every arithmetic.
FlightSummary summarize_flight(const Quantities& quantities, ArithmeticKind kind);

// The same for many flights, summaries[i] that of quantities[i]: the same
// summaries, the flights flown side by side where the arithmetic gains by it.
void summarize_flights(std::span<const Quantities> quantities, ArithmeticKind kind,
                       std::span<FlightSummary> summaries);

std::string_view status_name(FlightStatus status);  // "ok", "no_liftoff", ...

}  // namespace volo::vsim
