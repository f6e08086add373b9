/*
 * Turns the option texts of a command line or a batch row, with the rocket's quantities, into the
 * set-up a physical flight runs on, and refuses what cannot be flown. One table describes the
 * options; messages, lookup by column and the test for stray options all read it. physical_input
 * builds the nominal set-up: thrust, masses and drag from the quantities, then the options over
 * their defaults. physical_setup_with takes that result and changes it for other quantities,
 * giving none where physical_input would end in a usage error.
 */
#include "volo-sim/models/physical_options.h"

#include <cmath>
#include <memory>

#include "volo-sim/input/decimal.h"
#include "volo-sim/input/drag_curve_file.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

using physical::DragCoefficient;

// index_of uses a PhysicalName's number as the index here, so the rows must stand in the enum's
// order. The default texts set nothing in physical_input, which has its own fallbacks (1 for the
// rail, 0.8 for a Cd, 0.1 for the interval): change both together.
constexpr std::array<PhysicalOptionInfo, physical_option_count> infos{{
    {PhysicalName::rail, "rail", "rail", "M", "the launch rail's length in metres", "1"},
    {PhysicalName::angle, "angle", "angle", "DEG",
     "the rail's angle from the vertical in degrees, leaning downrange", "0"},
    {PhysicalName::site_altitude, "site-altitude", "site_altitude", "M",
     "the launch site's altitude above sea level in metres, up to 20000", "0"},
    {PhysicalName::temperature, "temperature", "temperature", "C",
     "the ground temperature in degrees Celsius", "the standard one at the site"},
    {PhysicalName::pressure, "pressure", "pressure", "HPA", "the ground pressure in hectopascals",
     "the standard one at the site"},
    {PhysicalName::drag_curve, "drag-curve", "drag_curve", "FILE",
     "a CSV file with the columns mach and cd (any case; without a header, the Mach number "
     "first and the drag coefficient second; with ; between the fields, decimal commas), Mach "
     "numbers increasing: the drag coefficient against the Mach number, straight between "
     "points and constant beyond them, in place of the drag quantity",
     ""},
    {PhysicalName::wind, "wind", "wind", "M/S",
     "the wind speed at 10 m in m/s, blowing downrange (negative: towards the rail's lean), "
     "rising with the height to the power 1/7 up to 1 km",
     "0"},
    {PhysicalName::delay, "delay", "delay", "S", "the ejection delay after burnout in seconds",
     "the motor's recommended delay; without a motor file, ejection at the apogee"},
    {PhysicalName::chute_diameter, "chute-diameter", "chute_diameter", "MM",
     "the parachute's diameter in millimetres, opened at ejection",
     "none: the rocket falls freely to the ground"},
    {PhysicalName::chute_cd, "chute-cd", "chute_cd", "CD", "the parachute's drag coefficient",
     "0.8"},
    {PhysicalName::main_diameter, "main-diameter", "main_diameter", "MM",
     "the main parachute's diameter in millimetres, opened on the way down at --main-altitude "
     "(at once when the rocket is already below it at ejection)",
     ""},
    {PhysicalName::main_cd, "main-cd", "main_cd", "CD", "the main parachute's drag coefficient",
     "0.8"},
    {PhysicalName::main_altitude, "main-altitude", "main_altitude", "M",
     "the height above the ground in metres where the main parachute opens", ""},
    {PhysicalName::interval, "interval", "interval", "S",
     "a row every S seconds of flight, and one at every event", "0.1"},
}};

std::size_t index_of(PhysicalName name) { return static_cast<std::size_t>(name); }

// The prefix picks the spelling as well as the start: "--" gives --chute-diameter, while "column "
// gives column chute_diameter, the blank being part of the prefix.
std::string option_name(std::string_view prefix, PhysicalName name) {
  return std::string(prefix) +
         std::string(prefix == "--" ? infos[index_of(name)].option : infos[index_of(name)].column);
}

struct Reader {
  const PhysicalTexts& texts;
  std::string_view prefix;

  // Tells an option not given (none) from one given but unreadable (a usage error quoting the
  // text). The code after each check takes the value as good, so it counts on fail_usage not
  // returning.
  std::optional<double> number(PhysicalName name, std::string_view expected) const {
    const std::optional<std::string>& text = texts[name];
    if (!text) return std::nullopt;
    const DecimalReading value = read_decimal(*text);
    if (!value) {
      fail_usage(option_name(prefix, name) + " '" + *text + "' " +
                 std::string(decimal_problem_text(value.problem)) + "; expected " +
                 std::string(expected));
    }
    return value.value;
  }
  // A number within [low, high] (either end open when `open`).
  double within(PhysicalName name, double fallback, double low, double high, bool open_low,
                std::string_view expected) const {
    const std::optional<double> value = number(name, expected);
    if (!value) return fallback;
    // Both ends are accepted unless open_low shuts out the low one: with low 0 and open_low, 0 is
    // refused and 0.001 passes. The high end has no such switch.
    if (*value < low || *value > high || (open_low && *value == low)) {
      fail_usage(option_name(prefix, name) + " '" + *texts[name] + "' is out of range; expected " +
                 std::string(expected));
    }
    return *value;
  }
};

}  // namespace

const std::array<PhysicalOptionInfo, physical_option_count>& physical_option_infos() {
  return infos;
}

// Matches the column spelling exactly, so site_altitude is found and site-altitude is not. The
// pointer is into the static table.
const PhysicalOptionInfo* find_physical_option(std::string_view column) {
  for (const PhysicalOptionInfo& info : infos) {
    if (info.column == column) return &info;
  }
  return nullptr;
}

bool constant_thrust_given(const QuantityTexts& q) {
  return q.positional.size() == quantity_infos().size() ||
         q.named[static_cast<std::size_t>(QuantityName::burn)] ||
         q.named[static_cast<std::size_t>(QuantityName::thrust)];
}

// A model word other than physical, or none at all, leads to volo, which has no use for these
// options, so one that was given is refused rather than ignored. The error names the first in the
// table's order, not in the order typed.
FlightModel flight_model(const PhysicalTexts& texts) {
  if (texts.model && *texts.model == "physical") return FlightModel::physical;
  for (const PhysicalOptionInfo& info : infos) {
    if (texts[info.name]) {
      fail_usage("--" + std::string(info.option) + " needs --model physical");
    }
  }
  if (texts.to_apogee) fail_usage("--to-apogee needs --model physical");
  return FlightModel::volo;
}

PhysicalFlightInput physical_input(const Quantities& quantities,
                                   const std::optional<std::string>& motor_reference,
                                   bool constant_thrust, const PhysicalTexts& texts,
                                   std::string_view prefix) {
  const Reader read{texts, prefix};
  const FlightParameters& q = quantities.entered;
  PhysicalFlightInput input;
  physical::FlightSetup& s = input.setup;
  if (motor_reference && !constant_thrust) {
    const std::shared_ptr<const Motor> motor = load_motor(*motor_reference);
    std::vector<physical::CurvePoint> points;
    for (const ThrustPoint& p : motor->curve) points.push_back({p.time_s, p.thrust_n});
    s.thrust = physical::ThrustCurve::from_points(points);
    input.motor_curve = true;
  } else {
    s.thrust = physical::ThrustCurve::constant(to_float(q.thrust), to_float(q.burn_time));
  }
  // Quantities that cannot happen are flown by the volo model with their
  // status; the physical model does not fly them.
  const auto positive = [&](Single v, QuantityName name, bool zero_allowed) {
    // The test states what is accepted, so a NaN, which compares false with everything, ends in
    // the error too.
    const double x = to_float(v);
    if (x > 0 || (zero_allowed && x == 0)) return;
    const QuantityInfo& info = quantity_info(name);
    fail_usage("the " + std::string(info.description) + " is " + number_string(v) +
               "; the physical model needs it " + (zero_allowed ? "0 or more" : "above 0"));
  };
  // With a motor's curve the set-up does not use the burn time and the thrust of the quantities,
  // so they are not checked.
  if (!(motor_reference && !constant_thrust)) {
    positive(q.burn_time, QuantityName::burn, false);
    positive(q.thrust, QuantityName::thrust, true);
  }
  positive(q.mass_full, QuantityName::full, false);
  positive(q.mass_empty, QuantityName::empty, false);
  positive(q.diameter, QuantityName::diameter, true);
  positive(q.drag_factor, QuantityName::drag, true);
  if (to_float(q.mass_empty) > to_float(q.mass_full)) {
    fail_usage(
        "the mass with an empty motor is above the mass with a full motor; the physical "
        "model needs it at most the full mass");
  }
  // Grams and millimetres become kilograms and metres. The cast comes first so that the division
  // is done in double: 250 g gives 0.25 kg.
  s.full_mass_kg = static_cast<double>(to_float(q.mass_full)) / 1000;
  s.empty_mass_kg = static_cast<double>(to_float(q.mass_empty)) / 1000;
  s.diameter_m = static_cast<double>(to_float(q.diameter)) / 1000;
  s.drag = DragCoefficient(to_float(q.drag_factor));
  for (Single d : quantities.delays_s) s.listed_delays_s.push_back(to_float(d));

  constexpr double huge = 1e300;
  s.rail_m =
      read.within(PhysicalName::rail, 1, 0, huge, false, "the rail's length in metres, 0 or more");
  s.angle_deg = read.within(PhysicalName::angle, 0, -90, 90, false,
                            "the rail's angle from the vertical in degrees, between -90 and 90");
  // The range check accepts both of its ends, so exactly 90 and -90 get through it and are stopped
  // here; 89.9 is accepted.
  if (std::fabs(s.angle_deg) == 90) {
    fail_usage(option_name(prefix, PhysicalName::angle) +
               ": the rail cannot lie flat; expected an angle between -90 and 90 degrees");
  }
  s.site.altitude_m = read.within(PhysicalName::site_altitude, 0, -500, physical::highest_site_m,
                                  false, "the site's altitude in metres, from -500 to 20000");
  if (const std::optional<double> t = read.number(PhysicalName::temperature, "degrees Celsius")) {
    if (*t <= -273.15) {
      fail_usage(option_name(prefix, PhysicalName::temperature) + " '" +
                 *texts[PhysicalName::temperature] +
                 "' is below absolute zero; expected degrees Celsius above -273.15");
    }
    s.site.temperature_c = *t;
  }
  // Set only when given, so that the set-up's own initial value stands otherwise; the fallback 0
  // is never used. The delay below works the same way.
  if (texts[PhysicalName::pressure]) {
    s.site.pressure_hpa = read.within(PhysicalName::pressure, 0, 0, huge, true,
                                      "the ground pressure in hectopascals, above 0");
  }
  s.wind_m_s = read.within(PhysicalName::wind, 0, -huge, huge, false, "the wind speed in m/s");
  if (texts[PhysicalName::delay]) {
    s.delay_s = read.within(PhysicalName::delay, 0, 0, huge, false,
                            "the ejection delay in seconds, 0 or more");
  }
  // Without a diameter there is no parachute, and a Cd on its own is an error rather than being
  // dropped. With one, millimetres become metres (900 gives 0.9) and the Cd falls back to 0.8. The
  // diameter must be above 0, while a Cd of 0 is accepted.
  const auto parachute = [&](PhysicalName diameter, PhysicalName cd, const char* what) {
    std::optional<physical::Parachute> p;
    if (!texts[diameter]) {
      if (texts[cd]) {
        fail_usage(option_name(prefix, cd) + " needs " + option_name(prefix, diameter) +
                   " MM, the " + what + "'s diameter");
      }
      return p;
    }
    p = physical::Parachute{
        read.within(diameter, 0, 0, huge, true, "the diameter in millimetres, above 0") / 1000,
        read.within(cd, 0.8, 0, huge, false, "the drag coefficient, 0 or more")};
    return p;
  };
  const std::optional<physical::Parachute> chute =
      parachute(PhysicalName::chute_diameter, PhysicalName::chute_cd, "parachute");
  const std::optional<physical::Parachute> main =
      parachute(PhysicalName::main_diameter, PhysicalName::main_cd, "main parachute");
  // A main needs the first parachute, an altitude needs a main, and further down a main needs its
  // altitude. Past these checks the main and its altitude are both given or both absent, and the
  // main is never in the recovery list alone.
  if (main && !chute) {
    fail_usage(option_name(prefix, PhysicalName::main_diameter) + " needs " +
               option_name(prefix, PhysicalName::chute_diameter) +
               " MM, the parachute opened at ejection");
  }
  if (texts[PhysicalName::main_altitude] && !main) {
    fail_usage(option_name(prefix, PhysicalName::main_altitude) + " needs " +
               option_name(prefix, PhysicalName::main_diameter) + " MM");
  }
  if (chute) s.recovery.push_back(physical::opened_at_ejection(*chute));
  if (main) {
    if (!texts[PhysicalName::main_altitude]) {
      fail_usage(option_name(prefix, PhysicalName::main_diameter) + " needs " +
                 option_name(prefix, PhysicalName::main_altitude) +
                 " M, the height where the main parachute opens");
    }
    s.recovery.push_back(physical::opened_at_altitude(
        *main, read.within(PhysicalName::main_altitude, 0, 0, huge, true,
                           "the height above the ground in metres, above 0")));
  }
  s.interval_s = read.within(PhysicalName::interval, 0.1, 0, huge, true,
                             "the rows' interval in seconds, above 0");
  s.to_apogee = texts.to_apogee;
  // The file is read last, after the other options have been checked. The curve replaces the
  // constant Cd set above, and the file name kept here is what tells physical_setup_with not to
  // put the quantity's Cd back.
  if (const std::optional<std::string>& file = texts[PhysicalName::drag_curve]) {
    s.drag = DragCoefficient(read_drag_curve(*file));
    input.drag_curve_file = *file;
  }
  return input;
}

// Starts from a copy of the nominal set-up, so what the quantities here do not change (rail, site,
// wind, recovery, listed delays, interval) stays nominal. A point that cannot be flown is thus one
// missing result, not the end of the study.
std::optional<physical::FlightSetup> physical_setup_with(const PhysicalFlightInput& nominal,
                                                         const Quantities& nominal_quantities,
                                                         const Quantities& quantities) {
  const auto value = [](Single v) { return static_cast<double>(to_float(v)); };
  const FlightParameters& q = quantities.entered;
  const FlightParameters& n = nominal_quantities.entered;
  // Written as the negation of what is accepted, so a NaN in any of these values gives none too.
  // Thrust and burn time are checked even with a motor's curve, unlike in physical_input.
  if (!(value(q.mass_full) > 0 && value(q.mass_empty) > 0 &&
        value(q.mass_empty) <= value(q.mass_full) && value(q.diameter) >= 0 &&
        value(q.drag_factor) >= 0 && value(q.thrust) >= 0 && value(q.burn_time) > 0)) {
    return std::nullopt;
  }
  physical::FlightSetup s = nominal.setup;
  s.full_mass_kg = value(q.mass_full) / 1000;
  s.empty_mass_kg = value(q.mass_empty) / 1000;
  s.diameter_m = value(q.diameter) / 1000;
  if (nominal.drag_curve_file.empty()) s.drag = physical::DragCoefficient(value(q.drag_factor));
  if (nominal.motor_curve) {
    // Equal bits mean the thrust was not varied, and the curve is left untouched, free of any
    // rounding. Otherwise it is scaled by the ratio: a nominal 10 N varied to 12 N gives 1.2. A
    // nominal thrust not above 0 has no usable ratio, so the factor 1 keeps the curve as it is.
    if (q.thrust.bits() != n.thrust.bits()) {
      s.thrust = s.thrust.scaled(value(n.thrust) > 0 ? value(q.thrust) / value(n.thrust) : 1);
    }
  } else {
    s.thrust = physical::ThrustCurve::constant(value(q.thrust), value(q.burn_time));
  }
  return s;
}

}  // namespace volo::vsim
