// Motor files in the RASP .eng format: comment lines begin with ';', a header
// line per motor (name, diameter mm, length mm, delays, propellant mass kg,
// loaded mass kg, maker) and then its thrust curve, one "time thrust" pair a
// line, times in seconds rising, thrusts in newtons.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/arithmetic.h"

namespace volo::vsim {

struct ThrustPoint {
  double time_s;
  double thrust_n;
};

struct Motor {
  std::string name;              // control bytes shown as \xHH (it goes into messages and output)
  std::vector<Single> delays_s;  // the listed ejection delays, in the file's order
  bool plugged = false;          // "P": no ejection charge
  double propellant_kg = 0;
  double loaded_kg = 0;
  // The masses exactly as written, in grams (the decimal point moved by
  // three places, so "0.0244" is exactly 24.4).
  double propellant_g = 0;
  double loaded_g = 0;
  std::vector<ThrustPoint> curve;
  int header_line = 0;

  double burn_time_s() const { return curve.back().time_s; }
  // Trapezoids from an implied (0, 0) to the last point.
  double total_impulse_ns() const;
  double average_thrust_n() const { return total_impulse_ns() / burn_time_s(); }
};

// Reads every motor of a file's text. A malformed file is a Failure
// (input_output) whose message names `file_name`, the line and what was
// expected there.
std::vector<Motor> parse_motor_file(std::istream& in, std::string_view file_name);

// "FILE.eng" or "FILE.eng:NAME": the file is read and the motor picked (the
// only one, or the one of that name). Each file is read once per process
// (batch rows may name the same file again and again) and its motors are
// shared, not copied; safe on any thread.
std::shared_ptr<const Motor> load_motor(std::string_view reference);

}  // namespace volo::vsim
