// The flight model a command flies (--model volo|physical) and the physical
// model's own options: the rail, the launch site, the drag curve, the wind,
// the recovery and the rows' interval. The same names are batch columns.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "physical/flight.h"
#include "volo-sim/input/quantities.h"

namespace volo::vsim {

enum class FlightModel { volo, physical };

enum class PhysicalName {
  rail,
  angle,
  site_altitude,
  temperature,
  pressure,
  drag_curve,
  wind,
  delay,
  chute_diameter,
  chute_cd,
  main_diameter,
  main_cd,
  main_altitude,
  interval,
};
inline constexpr std::size_t physical_option_count = 14;

struct PhysicalOptionInfo {
  PhysicalName name;
  std::string_view option;       // "site-altitude": the option --site-altitude
  std::string_view column;       // "site_altitude": the batch column and JSON member
  std::string_view placeholder;  // "M"
  std::string_view description;
  std::string_view default_text;  // the value without the option; empty: none to say
};
const std::array<PhysicalOptionInfo, physical_option_count>& physical_option_infos();
// The option with this column name, if any.
const PhysicalOptionInfo* find_physical_option(std::string_view column);

// What the command line (or a batch row) gave.
struct PhysicalTexts {
  std::optional<std::string> model;
  std::array<std::optional<std::string>, physical_option_count> values;
  bool to_apogee = false;  // --to-apogee: the flight ends at its apogee
  std::optional<std::string>& operator[](PhysicalName name) {
    return values[static_cast<std::size_t>(name)];
  }
  const std::optional<std::string>& operator[](PhysicalName name) const {
    return values[static_cast<std::size_t>(name)];
  }
};

// The model asked for; physical options with the volo model are a usage
// error naming the first.
FlightModel flight_model(const PhysicalTexts& texts);

// The quantities give a constant thrust even with a motor file when the
// burn time or the thrust is given explicitly (by name, or as one of all six
// values in order).
bool constant_thrust_given(const QuantityTexts& texts);

// The physical flight of the quantities: the motor file's thrust curve (when
// a motor was used and neither the burn time nor the thrust was given), else
// the constant thrust for the burn time; the masses, diameter and drag of
// the quantities; the options read and checked. A value that cannot be used
// is a usage error naming its option (`where` before it, for a batch row's
// column: "column rail"); a drag curve file that cannot be opened is an
// input error.
struct PhysicalFlightInput {
  physical::FlightSetup setup;
  std::string drag_curve_file;  // empty: the constant Cd of the quantities
  bool motor_curve = false;     // the thrust is the motor file's curve
};
PhysicalFlightInput physical_input(const Quantities& quantities,
                                   const std::optional<std::string>& motor_reference,
                                   bool constant_thrust, const PhysicalTexts& texts,
                                   std::string_view option_prefix = "--");

// The nominal input flown with other quantities (a study's point or draw):
// their masses, diameter, drag (unless a drag curve gives it) and thrust (a
// motor's curve scaled by the thrust's ratio to the nominal one; else the
// constant thrust for the burn time). None when they cannot be flown (a
// mass not above 0, an empty mass above the full one, a negative value).
std::optional<physical::FlightSetup> physical_setup_with(const PhysicalFlightInput& nominal,
                                                         const Quantities& nominal_quantities,
                                                         const Quantities& quantities);

}  // namespace volo::vsim
