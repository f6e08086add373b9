// Numbers as scripts read them, the shortest decimal text that reads back
// as the same binary32 value, and as people read them: rounded, in the
// units they asked for.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/arithmetic.h"

namespace volo::vsim {

inline float to_float(Single value) { return std::bit_cast<float>(value.bits()); }
inline Single from_float(float value) {
  return Single::from_bits(std::bit_cast<std::uint32_t>(value));
}

// Appends the shortest round-trip text of the value ("0.75", "-9.8", "1e+20").
void append_number(std::string& out, Single value);
std::string number_string(Single value);

enum class Units { metric, imperial };

// What a number measures: how it is converted and rounded for reading.
// Heights are shown to a tenth of their unit, the others to 4 significant
// digits; in imperial units heights are in feet, velocities in ft/s,
// accelerations in ft/s^2, masses in ounces, diameters (millimetres) in
// inches and forces in pounds-force. The others keep their unit.
enum class Measure : std::uint8_t { plain, height, velocity, acceleration, mass, diameter, force };

// A metric value in the units: feet, ft/s, ft/s^2 or ounces for imperial.
double in_units(double value, Measure measure, Units units);

// "304.8", "7.54", "1.235e+10": the value in the units, rounded for reading.
std::string human_number(Single value, Measure measure, Units units);
std::string human_real(double value, Measure measure, Units units);
// The unit's symbol: "m" or "ft", "m/s" or "ft/s", "m/s^2" or "ft/s^2", "g"
// or "oz", "mm" or "in", "N" or "lbf"; `plain` for a plain measure.
std::string_view unit_symbol(Measure measure, Units units, std::string_view plain = "");
// The value and its unit after a blank (no blank without a unit).
std::string human_figure(Single value, Measure measure, Units units,
                         std::string_view plain_unit = "");

}  // namespace volo::vsim
