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
  std::string motor_name;        // empty when no motor file was used
  std::vector<Single> delays_s;  // the motor's listed ejection delays, if any
  bool plugged = false;          // the motor has no ejection charge
  // With a motor file: the rocket's mass without a motor and the motor's
  // loaded and propellant masses (grams), from which the full and the empty
  // mass follow where they were not given.
  std::optional<Single> rocket_g;
  double motor_loaded_g = 0;
  double motor_propellant_g = 0;
  bool full_follows = false;
  bool empty_follows = false;
};

// `invalid`: quantities that cannot happen, flown as volo flies them; the
// warnings say why.
enum class FlightStatus { ok, no_liftoff, coast_limit, invalid, error };

// How a flight that ran ended: at its apogee, without lifting off, or still
// climbing when the coasting steps ran out.
enum class FlightEnd { apogee, no_liftoff, coast_limit };

struct FlightSummary {
  FlightStatus status = FlightStatus::ok;
  FlightEnd end = FlightEnd::apogee;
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
FlightSummary summarize_flight(const Quantities& quantities, ArithmeticKind kind);

// The same for many flights, summaries[i] that of quantities[i]: the same
// summaries, the flights flown side by side where the arithmetic gains by it.
void summarize_flights(std::span<const Quantities> quantities, ArithmeticKind kind,
                       std::span<FlightSummary> summaries);

std::string_view status_name(FlightStatus status);  // "ok", "no_liftoff", ...

// The listed delay that ejects nearest the apogee (burn time + delay against
// the apogee time) without ejecting more than 1 s after it, or the least late
// when every one does; 0 only when no other is listed; of two as good, the
// shorter. None without delays or for a plugged motor.
std::optional<Single> recommended_delay(const Quantities& quantities, Single ejection_delay_s);

}  // namespace volo::vsim
