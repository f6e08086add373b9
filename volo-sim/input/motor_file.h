// Motor files: what a motor is, as its maker's published data give it, and
// the files that hold motors.
//
// RASP .eng files: comment lines begin with ';', a header line per motor
// (designation, diameter mm, length mm, delays, propellant mass kg, loaded
// mass kg, maker) and then its thrust curve, one "time thrust" pair a line,
// times in seconds rising, thrusts in newtons.
#pragma once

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

// A motor, with everything its file gives. Texts have their control bytes
// shown as \xHH (they go into messages and output).
struct Motor {
  std::string name;          // the designation as its file writes it: "C6", "J570W"
  std::string manufacturer;  // as its file writes it: "ES", "Estes"
  double diameter_mm = 0;
  double length_mm = 0;
  std::vector<Single> delays_s;  // the listed ejection delays, in the file's order
  bool plugged = false;          // "P": no ejection charge
  // The masses exactly as written, in grams (a file's kilograms with the
  // decimal point moved by three places, so "0.0244" is exactly 24.4).
  double propellant_g = 0;
  double loaded_g = 0;
  std::vector<ThrustPoint> curve;  // from an implied (0, 0)
  // Where the file gives them (RockSim files), at each point of the curve:
  // the propellant left in grams and the motor's CG from its front in mm.
  std::vector<double> propellant_left_g;
  std::vector<double> cg_mm;
  int line = 0;  // where the motor begins in its file

  double burn_time_s() const { return curve.back().time_s; }
  // Trapezoids from an implied (0, 0) to the last point.
  double total_impulse_ns() const;
  double average_thrust_n() const { return total_impulse_ns() / burn_time_s(); }
};

// Every motor of a RASP file's text. A malformed file is a Failure
// (input_output) whose message names `file_name`, the line and what was
// expected there.
std::vector<Motor> parse_rasp_motors(std::string_view text, std::string_view file_name);

// The motors of the file at `path`, read once per process (batch rows may
// name the same file again and again) and shared; safe on any thread. A
// path that is no regular file (a folder, a named pipe, a device) is refused
// without being opened; a file longer than a motor file could be is refused
// unread.
std::shared_ptr<const std::vector<Motor>> read_motor_file(const std::string& path);

// "FILE.eng" or "FILE.eng:NAME": the file is read and the motor picked (the
// only one, or the one of that name).
std::shared_ptr<const Motor> load_motor(std::string_view reference);

}  // namespace volo::vsim
