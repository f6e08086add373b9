// Motor files: what a motor is, as its maker's published data give it, and
// the files that hold motors.
//
// RASP .eng files: comment lines begin with ';', a header line per motor
// (designation, diameter mm, length mm, delays, propellant mass kg, loaded
// mass kg, maker) and then its thrust curve, one "time thrust" pair a line,
// times in seconds rising, thrusts in newtons.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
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
  bool plugged = false;          // "P" alone: no ejection charge
  bool plugged_listed = false;   // "P" among the delays: also made without a charge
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

// Every motor of a RockSim engine file's text (XML: <engine> elements with
// their curves as <eng-data t= f= m= cg=/> rows; millimetres and grams, m
// the propellant left). Failures as for RASP files, with the line of the
// element.
std::vector<Motor> parse_rse_motors(std::string_view text, std::string_view file_name);

// The motors of a file's text in the format that its name's extension says
// (.rse, .eng), or else its first byte ('<': RockSim).
std::vector<Motor> parse_motors(std::string_view text, std::string_view file_name);

// Shared by the readers of both formats: the delays of a list such as
// "3-5-7" or "0,3,5", with P for plugged (false for an item that is no
// delay); and what is wrong with a motor's curve, if anything ("motor C6
// burns for no time; ...").
bool read_delay_list(std::string_view field, char separator, Motor& motor);
std::string curve_problem(const Motor& motor);

// The motors of the file at `path`, read now: none, with `problem` the
// message, when the file cannot be read or is malformed. A path that is no
// regular file (a folder, a named pipe, a device) is refused without being
// opened; a file longer than a motor file could be is refused unread.
std::optional<std::vector<Motor>> try_read_motors(const std::string& path, std::string& problem);

// The motors of the file at `path`, read once per process (batch rows may
// name the same file again and again) and shared; safe on any thread. A
// path that is no regular file (a folder, a named pipe, a device) is refused
// without being opened; a file longer than a motor file could be is refused
// unread.
std::shared_ptr<const std::vector<Motor>> read_motor_file(const std::string& path);

// "FILE.eng" or "FILE.eng:NAME": the file is read and the motor picked (the
// only one, or the one of that name). A reference that names no file and
// does not look like a path (no '/', no .eng or .rse) is a motor's name,
// looked up in the motor folders (motor_catalogue.h).
std::shared_ptr<const Motor> load_motor(std::string_view reference);

// A reference written in a file of `folder` (a batch's motor_file cell): a
// relative path starts from that folder; a motor's name stays as it is.
std::string motor_reference_in(const std::filesystem::path& folder, const std::string& reference);

}  // namespace volo::vsim
