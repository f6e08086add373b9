/*
 * Turns numbers into text, either exact for scripts or rounded for people. The exact path is
 * append_number, on which number_string rests. The rounded path runs from human_figure through
 * human_number, which widens the value to double, to human_real, which converts to the wanted
 * units first and rounds second, so the digits shown are right in the unit shown. Nothing is kept
 * between calls.
 */
#include "volo-sim/output/number_format.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace volo::vsim {
namespace {

// The factor from the metric unit to the imperial one: the international
// foot, the avoirdupois ounce in grams, the inch in millimetres, and the
// pound-force in newtons (the avoirdupois pound under standard gravity).
double imperial_factor(Measure measure) {
  constexpr double foot_m = 0.3048;
  constexpr double ounce_g = 28.349523125;
  constexpr double inch_mm = 25.4;
  constexpr double pound_force_n = 4.4482216152605;
  switch (measure) {
    case Measure::height:
    case Measure::velocity:
    case Measure::acceleration:
      // Time is in seconds in both systems, so velocities and accelerations convert by their
      // length alone: 3.048 m/s becomes 10 ft/s.
      return 1 / foot_m;
    case Measure::mass:
      return 1 / ounce_g;
    case Measure::diameter:
      return 1 / inch_mm;
    case Measure::force:
      return 1 / pound_force_n;
    case Measure::plain:
      break;
  }
  return 1;
}

// To 4 significant digits, without the zeros that end a fraction: fixed
// notation from 1e-4 up to 1e9, else d.ddde+XX.
std::string significant(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3e", value);  // [-]d.ddde[+-]XX, correctly rounded
  std::string_view all(text);
  // Needs a finite value: inf and nan are printed without the 'e' that the parsing below cuts at.
  const std::size_t e = all.find('e');
  const bool negative = all.front() == '-';
  const std::string_view mantissa = all.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  // The exponent is read after rounding, so a carry is already in it: 9999.6 prints as 1.000e+04
  // and comes out as 10000.
  const int exponent = std::atoi(text + e + 1);
  std::string digits{mantissa[0]};
  digits += mantissa.substr(2);  // four digits
  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 9) {
    std::string m(mantissa);
    while (m.back() == '0') m.pop_back();
    if (m.back() == '.') m.pop_back();
    out += m;
    out += all.substr(e);
    return out;
  }
  std::string fixed;
  if (exponent < 0) {
    // 0.01234 has exponent -2, so one zero goes between the point and the digits 1234.
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (exponent < 3) {
    fixed = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
            digits.substr(static_cast<std::size_t>(exponent) + 1);
  } else {
    // Places past the fourth digit become zeros: 123456 gives 1235 and exponent 5, hence 123500.
    fixed = digits + std::string(static_cast<std::size_t>(exponent - 3), '0');
  }
  // Without a point the zeros at the end hold places, and cutting them would turn 1000 into 1.
  if (fixed.find('.') != std::string::npos) {
    while (fixed.back() == '0') fixed.pop_back();
    if (fixed.back() == '.') fixed.pop_back();
  }
  return out + fixed;
}

}  // namespace

void append_number(std::string& out, Single value) {
  char text[32];
  // to_chars writes no terminating NUL, so the text is taken up to result.ptr; 32 characters hold
  // any shortest binary32 text.
  const auto result = std::to_chars(text, text + sizeof text, to_float(value));
  out.append(text, result.ptr);
}

std::string number_string(Single value) {
  std::string out;
  append_number(out, value);
  return out;
}

std::string human_number(Single value, Measure measure, Units units) {
  return human_real(static_cast<double>(to_float(value)), measure, units);
}

double in_units(double value, Measure measure, Units units) {
  return units == Units::imperial ? value * imperial_factor(measure) : value;
}

std::string human_real(double v, Measure measure, Units units) {
  v = in_units(v, measure, units);
  if (v == 0) return measure == Measure::height ? "0.0" : "0";
  if (measure != Measure::height) return significant(v);
  // The largest double has 309 digits before the point, so its %.1f text fits.
  char text[512];
  std::snprintf(text, sizeof text, "%.1f", v);
  const std::string_view out(text);
  // A small negative height such as -0.04 rounds to -0.0 and is shown without its sign.
  return out == "-0.0" ? "0.0" : std::string(out);
}

std::string_view unit_symbol(Measure measure, Units units, std::string_view plain) {
  const bool metric = units == Units::metric;
  switch (measure) {
    case Measure::height:
      return metric ? "m" : "ft";
    case Measure::velocity:
      return metric ? "m/s" : "ft/s";
    case Measure::acceleration:
      return metric ? "m/s^2" : "ft/s^2";
    case Measure::mass:
      return metric ? "g" : "oz";
    case Measure::diameter:
      return metric ? "mm" : "in";
    case Measure::force:
      return metric ? "N" : "lbf";
    case Measure::plain:
      break;
  }
  return plain;
}

std::string human_figure(Single value, Measure measure, Units units, std::string_view plain_unit) {
  std::string text = human_number(value, measure, units);
  const std::string_view unit = unit_symbol(measure, units, plain_unit);
  if (!unit.empty()) {
    text += ' ';
    text += unit;
  }
  return text;
}

}  // namespace volo::vsim
