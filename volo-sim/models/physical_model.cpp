/*
 * Reads, varies, flies and writes out the flights of the physical model. Texts become a
 * PhysicalOptions, which together with the quantities or a DesignSource makes a PhysicalFlight,
 * and make_setup derives from that the FlightSetup that physical::fly takes. The inputs table
 * drives the reading, the studies and the writing alike. A change to the options or quantities
 * reaches the flight only when make_setup runs again, save where hold_delay, prepare_drag_fit and
 * with_drag set the setup directly. A flight with a text in unflyable is not flown and yields the
 * unflown outcome.
 */
#include "volo-sim/models/physical_model.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "physical/atmosphere.h"
#include "physical/constants.h"
#include "physical/recovery.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/input/drag_curve_file.h"
#include "volo-sim/models/physical_output.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/text.h"
#include "volo-sim/pictures/picture_options.h"

namespace volo::vsim {
namespace {

using physical::DragCoefficient;
using physical::MachPoint;

// The options' index in the table of inputs.
enum Option : std::size_t {
  // Each value is both a row of the inputs table and an index into PhysicalOptions::values, so a
  // new option goes at the same place in the enum and in the table.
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
  thrust_factor,
  to_apogee,
  wind_profile,
  design_file,
  config,
  simulation,
  cd_factor,
  dry_mass,
  rotation,
  option_count,
};

constexpr Variation studied{true, true, true};
// A temperature is spread and varied in kelvin (an absolute amount): a
// percentage of degrees Celsius means nothing.
constexpr Variation absolute{true, true, false};
// make_variables skips an input with neither varied nor spread, so an input marked with this
// cannot be set by a study.
constexpr Variation fixed{false, false, false};

// The physical ranges. A launch rail or tower is at most tens of metres; a
// rail within 90 degrees of the vertical leaves the pad; sites lie from the
// shore of the lowest sea to the standard atmosphere's top; the air at the
// ground lies within Earth's records (-89 to 57 C, 870 to 1085 hPa at sea
// level, far less on a high site); a wind of 100 m/s is beyond any storm; a
// parachute is at most tens of metres across; rows come at least every
// millisecond, the events' precision.
constexpr ValueRange rail_range{0, 1000, false, false, "from 0 to 1000"};
// The two flags leave out the lower and the upper bound. Both are true here, so 90 itself is
// refused; the temperature's true and false refuse -100 but take 60. The text goes into messages
// as it stands and has to agree with the numbers.
constexpr ValueRange angle_range{-90, 90, true, true, "between -90 and 90, not lying flat"};
// The upper bound is a shared constant but the text is written out, so a change of highest_site_m
// needs this text changed with it.
constexpr ValueRange site_range{-500, physical::highest_site_m, false, false, "from -500 to 20000"};
constexpr ValueRange temperature_range{-100, 60, true, false, "above -100 and at most 60"};
constexpr ValueRange pressure_range{10, 1100, false, false, "from 10 to 1100"};
constexpr ValueRange wind_range{-100, 100, true, true, "between -100 and 100"};
constexpr ValueRange delay_range{0, 3600, false, false, "from 0 to 3600"};
constexpr ValueRange chute_range{0, 50000, true, false, "above 0 and at most 50000"};
constexpr ValueRange chute_cd_range{0, 5, false, false, "from 0 to 5"};
constexpr ValueRange main_altitude_range{0, 20000, true, false, "above 0 and at most 20000"};
// An interval of 0 cannot be given as an option; fly_many sets 0 in the setup itself, past this
// check, for flights whose rows nobody takes.
constexpr ValueRange interval_range{0.001, 3600, false, false, "from 0.001 to 3600"};
constexpr ValueRange factor_range{0, 10, false, false, "from 0 to 10"};
// A model rocket's mass without its motors: grams to tens of kilograms.
constexpr ValueRange dry_mass_range{0, 1e6, true, false, "above 0 and at most 1000000"};

constexpr InputInfo number_input(std::string_view name, std::string_view option,
                                 std::string_view value, std::string_view help,
                                 std::string_view what, std::string_view default_text,
                                 const ValueRange& range, Measure measure, std::string_view unit,
                                 Variation variation) {
  // expected, read_number and with_values dereference the range, so an input that reaches them
  // must have one, as those made here do. The rows written out by hand in the table have none and
  // are handled earlier in read_option.
  return {name, option, value, help, what, default_text, range, measure, unit, variation, false};
}

// A row's address gives its Option value back through index_of, so rows are handed around by
// reference or pointer into this array and not as copies.
const InputInfo inputs[] = {
    number_input("rail", "rail", "M",
                 "the launch rail's length in metres; 0: none, the rocket free from the lift-off "
                 "(turning into the relative wind at once, a point mass then climbs only straight "
                 "up in still air)",
                 "the rail's length in metres", "1", rail_range, Measure::height, "", studied),
    number_input("angle", "angle", "DEG",
                 "the rail's angle from the vertical in degrees, leaning downrange",
                 "the rail's angle from the vertical in degrees", "0", angle_range, Measure::plain,
                 "deg", studied),
    number_input("site_altitude", "site-altitude", "M",
                 "the launch site's altitude above sea level in metres",
                 "the site's altitude in metres", "0", site_range, Measure::height, "", studied),
    number_input("temperature", "temperature", "C",
                 "the ground temperature in degrees Celsius (varied and spread in kelvin)",
                 "the ground temperature in degrees Celsius", "the standard one at the site",
                 temperature_range, Measure::plain, "\u00b0C", absolute),
    number_input("pressure", "pressure", "HPA", "the ground pressure in hectopascals",
                 "the ground pressure in hectopascals", "the standard one at the site",
                 pressure_range, Measure::plain, "hPa", studied),
    {"drag_curve", "drag-curve", "FILE",
     "a CSV file with the columns mach and cd (Mach numbers increasing): the drag coefficient "
     "against the Mach number, straight between points and constant beyond them, in place of "
     "the drag quantity",
     "a drag curve file", "", std::nullopt, Measure::plain, "", fixed, true, false,
     QuantityName::drag},
    number_input("wind", "wind", "M/S",
                 "the wind speed at 10 m in m/s, blowing downrange (negative: towards the rail's "
                 "lean), rising with the height to the power 1/7 up to 1 km",
                 "the wind speed in m/s", "0", wind_range, Measure::velocity, "", studied),
    number_input("delay", "delay", "S", "the ejection delay after burnout in seconds",
                 "the ejection delay in seconds",
                 "the motor's recommended delay; without a motor file, ejection at the apogee",
                 delay_range, Measure::plain, "s", studied),
    number_input("chute_diameter", "chute-diameter", "MM",
                 "the parachute's diameter in millimetres, opened at ejection",
                 "the parachute's diameter in millimetres",
                 "none: the rocket falls freely to the ground", chute_range, Measure::diameter, "",
                 studied),
    number_input("chute_cd", "chute-cd", "CD", "the parachute's drag coefficient",
                 "the parachute's drag coefficient", "0.8", chute_cd_range, Measure::plain, "",
                 studied),
    number_input("main_diameter", "main-diameter", "MM",
                 "the main parachute's diameter in millimetres, opened on the way down at "
                 "--main-altitude (at once when the rocket is already below it at ejection)",
                 "the main parachute's diameter in millimetres", "", chute_range, Measure::diameter,
                 "", studied),
    number_input("main_cd", "main-cd", "CD", "the main parachute's drag coefficient",
                 "the main parachute's drag coefficient", "0.8", chute_cd_range, Measure::plain, "",
                 studied),
    number_input("main_altitude", "main-altitude", "M",
                 "the height above the ground in metres where the main parachute opens",
                 "the main parachute's height in metres", "", main_altitude_range, Measure::height,
                 "", studied),
    number_input("interval", "interval", "S",
                 "a row every S seconds of flight, and one at every event",
                 "the rows' interval in seconds", "0.5 in the table format, else 0.1",
                 interval_range, Measure::plain, "s", fixed),
    number_input("thrust_factor", "thrust-factor", "F",
                 "a factor on the motor's thrust, the whole curve scaled (a motor's spread "
                 "from one to the next)",
                 "the factor on the thrust", "1", factor_range, Measure::plain, "", studied),
    {"to_apogee", "to-apogee", "",
     "ends the flight at its apogee, instead of flying it down to the ground under its "
     "parachutes or, without one, falling freely",
     "true or false", "", std::nullopt, Measure::plain, "", fixed, false, true},
    {"wind_profile", "wind-profile", "constant|power",
     "the wind's profile: the same at every height, or rising with the height to the power "
     "1/7 up to 1 km",
     "constant or power",
     "power; constant for a stored simulation's wind (--simulation) unless --wind is given",
     std::nullopt, Measure::plain, "", fixed},
    {"design", "design", "FILE",
     "a rocket's design (the design program's .ork, or the project's own TOML) in place of "
     "the rocket's mass, diameter, drag and parachutes: its masses and motors, its drag from "
     "its shape at each instant's Mach and Reynolds number, its stages and its recovery "
     "devices with their events and delays (--motor, --delay and the parachute options given "
     "win over the design's)",
     "a design file", "", std::nullopt, Measure::plain, "", fixed, true, false, std::nullopt, true},
    {"config", "config", "NAME",
     "the design's motor configuration, by its name as the design program shows it ('[C6-5]') "
     "or by its id",
     "a configuration of the design", "the stored simulation's, else the design's default",
     std::nullopt, Measure::plain, "", fixed},
    {"simulation", "simulation", "NAME",
     "a simulation stored with the design: its configuration and launch conditions (rail "
     "length and angle, average wind, site altitude, temperature and pressure where given), "
     "each replaced by the option given",
     "a simulation of the design", "", std::nullopt, Measure::plain, "", fixed},
    number_input("cd_factor", "cd-factor", "F", "a factor on the design's drag coefficient",
                 "the factor on the design's drag", "1", factor_range, Measure::plain, "", studied),
    number_input("dry_mass", "dry-mass", "G",
                 "the design's mass without motors in grams, in place of its parts' (each "
                 "stage scaled, its CG kept)",
                 "the design's mass without motors in grams", "its parts'", dry_mass_range,
                 Measure::mass, "", studied),
    {"rotation", "rotation", "on|off",
     "on: the design's rocket turns, a rigid body pitching in the plane of the wind (its "
     "normal force at the CP, its damping, its inertia); off: the point mass that flies into "
     "the relative wind at once, as a flight given by quantities does",
     "on or off", "on", std::nullopt, Measure::plain, "", fixed},
};
// Catches a row added to only one of the table and the enum. Two rows in the wrong order still
// compile, and would read one option's text into another's value.
static_assert(std::size(inputs) == option_count);

// The same defaults stand as words in the table above (\"0.8\", \"0.5 in the table format, else
// 0.1\"), so the numbers and the texts have to change together.
constexpr double default_chute_cd = 0.8;
constexpr double grams_per_kg = 1000;
constexpr double table_interval_s = 0.5;  // a person reads a row every half second
constexpr double record_interval_s = 0.1;

constexpr std::string_view notes =
    "The rows come every --interval seconds and at each event (liftoff, rail_exit, burnout, "
    "max_velocity, apogee, ejection, main_opening, landing; a design's ignition, separation "
    "and deployment too). A design's flight (--design) has no quantities: inputs gives the "
    "motors flown, physical_inputs the design, its configuration and stored simulation, the "
    "factor on its drag and its dry mass, and its summary the stability margins. A design's "
    "rocket turns (--rotation off: the point mass): a rigid body pitching in the plane of the "
    "wind, its rows add the angle of attack, the pitch and its rate, its summary the pitch at "
    "burnout and the greatest angle of attack, and its stability margin is taken at its angle "
    "of attack; under a parachute it is the point mass drifting with the wind. A flight given "
    "by quantities has no shape to turn about and stays a point mass. The summary's figures "
    "are the "
    "shortest texts that read back as the same binary64; a figure the flight does not have "
    "(no parachute: no ejection; no apogee reached within the time limit) is empty in CSV and "
    "null in JSON. physical_inputs gives every option as flown, null where the model's own "
    "default (the standard atmosphere, no delay, no parachute) applies.";

// Collects what a study can set: the quantities, the rocket's mass, and the inputs that may be
// varied or spread. In each Variable one of the pointers quantity and input is null, and
// read_value, value and with_values tell the two kinds apart by that.
std::vector<Variable> make_variables() {
  std::vector<Variable> variables;
  const auto quantity = [&](const QuantityInfo& info) {
    // A mass has a measure of its own, which follows the units chosen for the output; the other
    // quantities are plain and are shown with the unit text stored beside them.
    const bool mass = info.name == QuantityName::full || info.name == QuantityName::empty ||
                      info.name == QuantityName::rocket;
    variables.push_back(Variable{info.key, &info, nullptr, mass ? Measure::mass : Measure::plain,
                                 info.unit, studied});
  };
  for (const QuantityInfo& info : quantity_infos()) quantity(info);
  quantity(rocket_info());
  for (const InputInfo& input : inputs) {
    if (!input.variation.varied && !input.variation.spread) continue;
    variables.push_back(
        Variable{input.name, nullptr, &input, input.measure, input.unit, input.variation});
  }
  return variables;
}

// Subtracts pointers, so the argument must be an element of inputs itself. The third row lies at
// inputs + 2 and gives 2, which is site_altitude.
std::size_t index_of(const InputInfo& input) { return static_cast<std::size_t>(&input - inputs); }

std::string expected(const InputInfo& input) {
  return std::string(input.what) + ", " + std::string(input.range->text);
}

// A number of an option, in its range.
Read<double> read_number(const InputInfo& input, std::string_view text, InputSource source) {
  // A text fails in one of two ways, as no decimal at all or as a number out of range, and each
  // has its own message ending in what was expected.
  const DecimalReading value = read_decimal(text);
  const std::string named = input_name(input, source) + " '" + std::string(text) + "'";
  if (!value) {
    return Problem::usage(named + " " + std::string(decimal_problem_text(value.problem)) +
                          "; expected " + expected(input));
  }
  // For --angle 90 the text reads well as 90, but the range leaves its ends out, so the message
  // says it is out of range and expects \"the rail's angle from the vertical in degrees, between
  // -90 and 90, not lying flat\".
  if (!input.range->holds(value.value)) {
    return Problem::usage(named + " is out of range; expected " + expected(input));
  }
  return value.value;
}

// The points of a drag curve file, read once per process and kept with
// the problem of a file that cannot be read (batch rows may name the same
// file again and again).
Read<std::vector<MachPoint>> drag_curve_of(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, Read<std::vector<MachPoint>>, std::less<>> read;
  // Covers the reading of the file too, so threads that want the same curve read it once and the
  // rest wait for it.
  std::lock_guard lock(mutex);
  // The key is the path as written, so two spellings of one file are two entries. The caller gets
  // a copy and holds nothing that lies inside the map.
  if (const auto it = read.find(path); it != read.end()) return it->second;
  // A placeholder, since a Read holds either a value or a problem: the try or the catch below
  // replaces it before it is stored. An exception other than Failure leaves the function before
  // emplace, and nothing is kept for that path.
  Read<std::vector<MachPoint>> curve = Problem::usage("");
  try {
    curve = read_drag_curve(path);
  } catch (const Failure& failure) {
    curve = Problem{failure.status(), failure.what()};
  }
  read.emplace(path, curve);
  return curve;
}

// A flag's text: given on the command line, or a batch cell of true or false.
Read<double> read_flag(const InputInfo& input, std::string_view text, InputSource source) {
  // The answer is 1 or 0 because a flag is kept among the numbers of the options. A word that is
  // none of the six is a problem and does not count as false.
  const std::string word = lower_trimmed(text);
  if (word == "true" || word == "1" || word == "yes") return 1.0;
  if (word == "false" || word == "0" || word == "no") return 0.0;
  return Problem::usage(input_name(input, source) + " '" + std::string(text) +
                        "' is not true or false; expected " + std::string(input.what));
}

// The wind's profile by its word.
Read<bool> read_wind_profile(const InputInfo& input, std::string_view text, InputSource source) {
  // True stands for constant. The result goes into constant_wind, which stays empty when the
  // option is not given, and apply_options treats that third case differently from both words.
  const std::string word = lower_trimmed(text);
  if (word == "constant") return true;
  if (word == "power") return false;
  return Problem::usage(input_name(input, source) + " '" + std::string(text) +
                        "' is not a wind profile; expected " + std::string(input.what));
}

// One option's text into the options.
Read<Done> read_option(PhysicalOptions& options, const InputInfo& input, std::string_view text,
                       InputSource source) {
  // Sends a text to the reader its kind needs. The cases by index and the flag have to come before
  // read_number at the end, as those inputs have no range. Reading an option a second time
  // overwrites the first value, which is how a batch row's cell wins over the command line.
  const std::size_t i = index_of(input);
  if (i == rotation) {
    const std::string word = lower_trimmed(text);
    if (word != "on" && word != "off") {
      return Problem::usage(input_name(input, source) + " '" + std::string(text) +
                            "' is not on or off; expected " + std::string(input.what));
    }
    // Kept as a number like the other options, so that check_together sees it as given and
    // design_setup can compare it with 0.
    options.values[i] = word == "on" ? 1.0 : 0.0;
    return done();
  }
  if (i == wind_profile) {
    const Read<bool> constant = read_wind_profile(input, text, source);
    if (!constant) return constant.problem();
    // Kept apart from the numbers in values, so what asks whether a profile was given must look at
    // constant_wind and not at values[wind_profile].
    options.constant_wind = *constant;
    return done();
  }
  // What names a design: read, with its motors, once the options are all in.
  for (const auto& [option, target] :
       {std::pair{design_file, &options.design}, std::pair{config, &options.config},
        std::pair{simulation, &options.simulation}}) {
    if (i != option) continue;
    // A blank name is refused here, where the option is still known for the message; past this
    // point a design, configuration or simulation that is set has some text in it.
    if (is_blank(text)) {
      return Problem::usage(input_name(input, source) + " is empty; expected " +
                            std::string(input.what));
    }
    *target = std::string(text);
    return done();
  }
  if (input.flag) {
    const Read<double> value = read_flag(input, text, source);
    if (!value) return value.problem();
    options.values[i] = *value;
    return done();
  }
  if (i == drag_curve) {
    const Read<std::vector<MachPoint>> curve = drag_curve_of(std::string(text));
    if (!curve) return curve.problem();
    options.drag_curve = DragCoefficient(*curve);
    // The curve's points are already in the options; the name is for the outputs, and
    // prepare_drag_fit takes a name that is not empty as the sign that a curve was given.
    options.drag_curve_file = std::string(text);
    return done();
  }
  const Read<double> value = read_number(input, text, source);
  if (!value) return value.problem();
  options.values[i] = *value;
  return done();
}

// "--main-diameter needs --chute-diameter MM, the parachute opened at
// ejection": an option given without the one it goes with.
Problem needs(Option option, Option other, std::string_view what, InputSource source) {
  // The first argument is the option that was given, the second the missing one, whose value word
  // (MM, FILE) follows its name. Exchanged, they still compile and turn the message round.
  return Problem::usage(input_name(inputs[option], source) + " needs " +
                        input_name(inputs[other], source) + " " + std::string(inputs[other].value) +
                        std::string(what));
}

// The options that go together: a parachute's Cd with its diameter, a main
// with a first parachute and its altitude, a design's own with a design; and
// a drag curve is not a design's.
Read<Done> check_together(const PhysicalOptions& o, InputSource source) {
  // Looks at the options alone, so it has to run once all texts or study values are in and before
  // make_setup, as make_flight, design_flight and with_values do. The first rule broken is the one
  // reported.
  const auto given = [&](Option option) { return o.values[option].has_value(); };
  if (o.design && o.drag_curve) {
    return Problem::usage(input_name(inputs[drag_curve], source) +
                          ": a design gives its own drag; scale it with " +
                          input_name(inputs[cd_factor], source) + " F");
  }
  if (!o.design) {
    // What only a design can use. design_setup is the one place that applies the two factors and
    // the rotation, so without a design they would have no effect on the flight.
    const std::pair<Option, bool> of_design[] = {{config, o.config.has_value()},
                                                 {simulation, o.simulation.has_value()},
                                                 {cd_factor, given(cd_factor)},
                                                 {dry_mass, given(dry_mass)},
                                                 {rotation, given(rotation)}};
    for (const auto& [option, is_given] : of_design) {
      if (is_given) return needs(option, design_file, ", a design", source);
    }
  }
  // Applies to a design as well: its own parachutes do not count, as apply_options reads chute_cd
  // only when chute_diameter is given and a Cd alone would change nothing.
  if (given(chute_cd) && !given(chute_diameter)) {
    return needs(chute_cd, chute_diameter, ", the parachute's diameter", source);
  }
  if (given(main_cd) && !given(main_diameter)) {
    return needs(main_cd, main_diameter, ", the main parachute's diameter", source);
  }
  // apply_options clears a design's own devices only for chute_diameter, so this rule also keeps a
  // main given by option from being added to the design's parachutes.
  if (given(main_diameter) && !given(chute_diameter)) {
    return needs(main_diameter, chute_diameter, ", the parachute opened at ejection", source);
  }
  if (given(main_altitude) && !given(main_diameter)) {
    return needs(main_altitude, main_diameter, "", source);
  }
  // With the rule before it, this makes the main's diameter and altitude come as a pair.
  // apply_options dereferences the altitude as soon as the diameter is set and relies on that.
  if (given(main_diameter) && !given(main_altitude)) {
    return needs(main_diameter, main_altitude, ", the height where the main parachute opens",
                 source);
  }
  return done();
}

// A double holds a binary32 exactly, so the result is the value as stored and not the decimal
// typed: an entry of 0.1 gives about 0.1000000015.
double as_double(Single v) { return static_cast<double>(to_float(v)); }

// Why the quantities cannot be flown by this model; empty when they can.
std::string unflyable_quantities(const FlightParameters& q, bool motor_curve) {
  const auto check = [&](Single v, QuantityName name, bool zero_allowed) -> std::string {
    const double x = as_double(v);
    // Written as a test of what is allowed, so a NaN, which compares false with any number, ends
    // up with the message instead of passing.
    if (x > 0 || (zero_allowed && x == 0)) return {};
    const QuantityInfo& info = quantity_info(name);
    return "the " + std::string(info.description) + " is " + number_string(v) +
           "; the physical model needs it " + (zero_allowed ? "0 or more" : "above 0");
  };
  std::string why;
  // Burn time and thrust are checked only where a constant thrust is built from them. A thrust of
  // 0 passes, a burn time of 0 does not.
  if (!motor_curve) {
    why = check(q.burn_time, QuantityName::burn, false);
    if (why.empty()) why = check(q.thrust, QuantityName::thrust, true);
  }
  // The flag says whether 0 is allowed: a rocket may have no diameter or drag, but it must have a
  // mass. Once a reason is found the later checks are skipped, so the first one is reported.
  for (const auto& [v, name, zero] : {std::tuple{q.mass_full, QuantityName::full, false},
                                      std::tuple{q.mass_empty, QuantityName::empty, false},
                                      std::tuple{q.diameter, QuantityName::diameter, true},
                                      std::tuple{q.drag_factor, QuantityName::drag, true}}) {
    if (why.empty()) why = check(v, name, zero);
  }
  // Equal masses pass: the rocket then has the same mass with a full motor and with an empty one.
  if (why.empty() && as_double(q.mass_empty) > as_double(q.mass_full)) {
    why =
        "the mass with an empty motor is above the mass with a full motor; the physical model "
        "needs it at most the full mass";
  }
  return why;
}

// The set-up of the quantities, checked: the thrust of the motor's curve or
// constant, the masses, the diameter and the drag.
std::string quantities_setup(PhysicalFlight& f) {
  // Returns the reason when the quantities cannot be flown, before it has written anything to the
  // setup; an empty text means that the setup is filled.
  const FlightParameters& q = f.quantities.entered;
  const PhysicalOptions& o = f.options;
  physical::FlightSetup& s = f.setup;
  // The motor's curve is flown only when there is a motor and no thrust was given beside it. The
  // answer is kept in the flight because with_values refuses to vary the burn time of a curve.
  f.motor_curve = f.quantities.motor && !f.quantities.thrust_given;
  std::string why = unflyable_quantities(q, f.motor_curve);
  if (!why.empty()) return why;
  if (f.motor_curve) {
    std::vector<physical::CurvePoint> points;
    for (const ThrustPoint& p : f.quantities.motor->curve) points.push_back({p.time_s, p.thrust_n});
    s.thrust = physical::ThrustCurve::from_points(points);
    // A thrust other than the motor's average scales its curve.
    const double average = as_double(f.quantities.motor_thrust);
    // Comparing the bits leaves the curve as it is while the thrust is still the motor's own. With
    // an average of 5 N and a studied thrust of 6 N the curve is scaled by 6 / 5 = 1.2. The second
    // test keeps an average of 0 out of the division.
    if (q.thrust.bits() != f.quantities.motor_thrust.bits() && average > 0) {
      s.thrust = s.thrust.scaled(as_double(q.thrust) / average);
    }
  } else {
    s.thrust = physical::ThrustCurve::constant(as_double(q.thrust), as_double(q.burn_time));
  }
  const double factor = o.values[thrust_factor].value_or(1);
  // Comes on top of the scaling above: a curve already scaled by 1.2 with a factor of 1.1 flies at
  // 1.32 times its thrust. A constant thrust is scaled in the same way.
  if (factor != 1) s.thrust = s.thrust.scaled(factor);
  // The quantities are in grams and millimetres, the setup in kilograms and metres: 60 g becomes
  // 0.06 kg, and 24 mm becomes 0.024 m.
  s.full_mass_kg = as_double(q.mass_full) / 1000;
  s.empty_mass_kg = as_double(q.mass_empty) / 1000;
  s.diameter_m = as_double(q.diameter) / 1000;
  // A curve takes the place of the drag quantity, which the reading then allows to be missing, so
  // drag_factor must not be relied on when there is one.
  s.drag = o.drag_curve ? *o.drag_curve : DragCoefficient(as_double(q.drag_factor));
  // A delay held at the nominal flight's recommendation is every sample's:
  // the motor's delays are not studied again for each.
  if (!f.delay_held) {
    for (Single d : f.quantities.delays_s) s.listed_delays_s.push_back(to_float(d));
  }
  return {};
}

// The set-up the design gives (its stages and motors, masses, drag, recovery
// and a stored simulation's launch), with the factor on its drag, its dry
// mass and the factor on its motors' thrust the options give.
std::string design_setup(PhysicalFlight& f) {
  const PhysicalOptions& o = f.options;
  const design::DesignFlight& flight = *f.design->flight;
  const std::optional<double> grams = o.values[dry_mass];
  // varied is needed as soon as one of the two is given; the other then takes its neutral value, a
  // factor of 1 or no mass. The mass goes from grams to kilograms, 2500 to 2.5.
  if (o.values[cd_factor] || grams) {
    f.setup = flight.varied(o.values[cd_factor].value_or(1),
                            grams ? std::optional<double>(*grams / 1000) : std::nullopt);
  } else {
    f.setup = flight.setup();
  }
  const double factor = o.values[thrust_factor].value_or(1);
  // An optional compared with a number is unequal when it is empty, so a rotation that was not
  // given leaves the rocket turning; only \"off\", stored as 0, makes the point mass.
  const bool point_mass = o.values[rotation] == 0.0;
  if (factor != 1 || point_mass) {
    // The vehicle can be shared with other flights of the same design, so the changes go into a
    // copy. Scaling the motors in place would carry the factor over to those flights as well.
    auto vehicle = std::make_shared<physical::Vehicle>(*f.setup.vehicle);
    if (factor != 1) {
      for (physical::VehicleMotor& motor : vehicle->motors)
        motor.thrust = motor.thrust.scaled(factor);
    }
    // Without its airframes the vehicle flies as the point mass.
    if (point_mass) {
      for (physical::VehicleStage& stage : vehicle->stages) stage.turning.reset();
    }
    // Moves the setup's pointer over to the changed copy; whoever else holds the earlier vehicle
    // keeps it as it was.
    f.setup.vehicle = std::move(vehicle);
  }
  // Nothing here is refused: the empty text is the success that make_setup expects from this
  // function and from quantities_setup alike.
  return {};
}

// The options given, over the set-up: where it is launched from and in what
// air and wind, the ejection's delay and the parachutes (which replace a
// design's own), the rows' interval and where the flight ends.
void apply_options(const PhysicalOptions& o, physical::FlightSetup& s) {
  // Changes a target only when its option was given, so the value a stored simulation or the
  // setup's own default put there stays otherwise.
  const auto set = [&](Option option, double& target) {
    if (o.values[option]) target = *o.values[option];
  };
  const auto value = [&](Option option, double fallback) {
    return o.values[option].value_or(fallback);
  };
  set(rail, s.rail_m);
  set(angle, s.angle_deg);
  set(site_altitude, s.site.altitude_m);
  // Temperature and pressure do not go through set, whose target is a plain double: in the site
  // they may be empty, which stands for the standard atmosphere's values.
  if (o.values[temperature]) s.site.temperature_c = *o.values[temperature];
  if (o.values[pressure]) s.site.pressure_hpa = *o.values[pressure];
  set(wind, s.wind_m_s);
  // A stored simulation's wind is the same at every height; --wind's rises
  // by the power law, unless the profile is named.
  if (o.constant_wind) {
    // A height ratio raised to the power 0 is 1, so an exponent of 0 gives the same wind at every
    // height. A profile that is named wins over both the stored simulation and --wind.
    s.wind_exponent = *o.constant_wind ? 0 : physical::open_ground_wind_exponent;
  } else if (o.values[wind]) {
    // With neither a profile nor a wind given, the exponent already in the setup stays as it is.
    s.wind_exponent = physical::open_ground_wind_exponent;
  }
  if (o.values[delay]) s.delay_s = *o.values[delay];
  const auto parachute = [&](Option diameter, Option cd) {
    // Dereferences the diameter, so it may be called only where that option is set. Millimetres
    // become metres, 600 to 0.6, and a Cd that was not given is 0.8.
    return physical::Parachute{*o.values[diameter] / 1000, value(cd, default_chute_cd)};
  };
  if (o.values[chute_diameter]) {
    // Drops all the devices in the setup, a design's own among them. The main parachute is added
    // further down and has to stay after this, or it would be cleared as well.
    s.recovery.clear();
    s.recovery.push_back(physical::opened_at_ejection(parachute(chute_diameter, chute_cd)));
  }
  if (o.values[main_diameter]) {
    s.recovery.push_back(
        physical::opened_at_altitude(parachute(main_diameter, main_cd), *o.values[main_altitude]));
  }
  set(interval, s.interval_s);
  // Tests the value and not just its presence, since a batch cell may say false, which is stored
  // as 0 and must leave the flight going on to the ground.
  if (o.values[to_apogee]) s.to_apogee = *o.values[to_apogee] != 0;
}

// The set-up of the quantities or the design, and the options, checked.
std::string make_setup(PhysicalFlight& f) {
  // Starts from a fresh setup because with_values calls this on a copy that was already set up;
  // without it quantities_setup would append the listed delays to those already there. The options
  // come last so that they win over what the design gives.
  f.setup = physical::FlightSetup();
  std::string why = f.design ? design_setup(f) : quantities_setup(f);
  if (!why.empty()) return why;
  apply_options(f.options, f.setup);
  return {};
}

// The physical inputs' values as flown: null where the model's own default
// (the standard atmosphere, no delay, no parachute) applies.
std::optional<double> flown_value(const PhysicalFlight& f, std::size_t option) {
  // Reads the launch, the delay and the parachutes back from the setup and not from the options,
  // so that defaults and a stored simulation's conditions show as they were flown.
  const physical::FlightSetup& s = f.setup;
  const physical::RecoveryDevice* chute = find_device(s.recovery, physical::Deploy::ejection);
  const physical::RecoveryDevice* main = find_device(s.recovery, physical::Deploy::altitude);
  const auto parachute = [](const physical::RecoveryDevice* d, bool diameter) {
    // A null device means that the flight has none of that kind, and its diameter and Cd are then
    // both null. A diameter goes back from metres to millimetres, 0.6 to 600.
    if (d == nullptr) return std::optional<double>();
    return std::optional<double>(diameter ? d->parachute.diameter_m * 1000 : d->parachute.cd);
  };
  switch (option) {
    case rail:
      return s.rail_m;
    case angle:
      return s.angle_deg;
    case site_altitude:
      return s.site.altitude_m;
    case temperature:
      return s.site.temperature_c;
    case pressure:
      return s.site.pressure_hpa;
    case wind:
      return s.wind_m_s;
    case delay:
      // A design's flight without one ejects by its top stage's motors' own
      // charge, of the delay the design gives them.
      if (!s.delay_s && s.vehicle) {
        // Reached only when the setup itself has no delay. The first motor of stage 0 that has one
        // decides, and motors without a delay are passed over.
        for (const physical::VehicleMotor& motor : s.vehicle->motors) {
          if (motor.stage == 0 && motor.ejection_delay_s) return motor.ejection_delay_s;
        }
      }
      return s.delay_s;
    case chute_diameter:
      return parachute(chute, true);
    case chute_cd:
      return parachute(chute, false);
    case main_diameter:
      return parachute(main, true);
    case main_cd:
      return parachute(main, false);
    case main_altitude:
      return main != nullptr ? std::optional<double>(main->altitude_m) : std::nullopt;
    case interval:
      // Null unless it was given: the default depends on the output format, which is known only to
      // fly, through its request.
      return f.options.values[interval];
    case thrust_factor:
      return f.options.values[thrust_factor].value_or(1);
    case to_apogee:
      return f.setup.to_apogee ? 1 : 0;
    case cd_factor:
      // Null and not 1 without a design, as there is then no design's drag for the factor to act
      // on; the dry mass follows the same rule.
      if (!f.design) return std::nullopt;
      return f.options.values[cd_factor].value_or(1);
    case dry_mass:
      if (!f.design) return std::nullopt;
      // The mass option is in grams and the design's figure in kilograms: a dry mass of 0.045 kg
      // is given as 45.
      return f.options.values[dry_mass].value_or(f.design->flight->figures().masses.dry.mass_kg *
                                                 grams_per_kg);
    // The options that are texts end up here. add_input_fields does not ask for them, as is_text
    // sends them to flown_text.
    default:
      return std::nullopt;
  }
}

}  // namespace

const ModelInfo& PhysicalModel::description() {
  // Static because callers keep the reference and pointers to its inputs; it is made at the first
  // call and lasts until the process ends.
  static const ModelInfo info{
      "physical",
      "physical, a point mass flown on the motor file's thrust curve through the standard "
      "atmosphere, off a rail, in a wind, down under its parachutes; or a rocket's design "
      "(--design) flown with its stages, motors, drag from its shape and recovery",
      inputs,
      physical_row_fields(),
      physical_summary_fields(),
      physical_statuses(),
      physical_warnings(),
      notes,
  };
  return info;
}

std::span<const Variable> PhysicalModel::variables() const {
  // Built once and not changed afterwards, since a SetValue points at a Variable of this vector
  // and a rebuilt one would leave such pointers dangling.
  static const std::vector<Variable> all = make_variables();
  return all;
}

Read<PhysicalOptions> PhysicalModel::read_options(const OptionTexts& texts,
                                                  InputSource source) const {
  PhysicalOptions options;
  // Sized before any text is read, so that each Option is a valid index; an option that is not
  // given stays an empty optional.
  options.values.resize(option_count);
  // Goes by the order of the table and not by that of the texts, so of several bad options the
  // earliest in the table is reported. read_option sets one option at a time, and what concerns
  // two together is left to check_together.
  for (const InputInfo& input : inputs) {
    const std::string* text = texts.find(input.name);
    if (text == nullptr) continue;
    if (const Read<Done> read = read_option(options, input, *text, source); !read) {
      return read.problem();
    }
  }
  return options;
}

Read<PhysicalFlight> PhysicalModel::make_flight(Quantities quantities, PhysicalOptions options,
                                                InputSource source) const {
  if (const Read<Done> together = check_together(options, source); !together) {
    return together.problem();
  }
  PhysicalFlight flight;
  flight.quantities = std::move(quantities);
  flight.options = std::move(options);
  // Here a flight that cannot be flown is a problem and no flight is returned; with_values instead
  // keeps such a flight with its reason in unflyable, so that one bad sample does not end a study.
  if (std::string why = make_setup(flight); !why.empty()) return Problem::usage(why);
  return flight;
}

namespace {

// A design gives the rocket: a quantity given beside it is a mistake, whose
// message says what to give instead.
Read<Done> check_no_quantities(const QuantityTexts& texts, InputSource source) {
  const bool row = source == InputSource::batch_row;
  const auto named = [&](std::string_view key) {
    return (row ? "column " : "--") + std::string(key);
  };
  std::string given;
  // Each hit overwrites the one before, so the message names a single culprit: values in order
  // before the rocket's mass, and that before the last named quantity. The motor is not looked at,
  // as it may replace the design's.
  for (const QuantityInfo& info : quantity_infos()) {
    if (texts.named[static_cast<std::size_t>(info.name)]) given = named(info.key);
  }
  if (texts.rocket) given = named(rocket_info().key);
  if (!texts.positional.empty())
    given = "the values in order ('" + texts.positional.front() + "' ...)";
  if (given.empty()) return done();
  return Problem::usage(given +
                        ": a design gives the rocket's masses, diameter, drag and "
                        "motors; leave it out (" +
                        (row ? std::string("column motor_file") : std::string("--motor")) +
                        " replaces the design's motor, " + input_name(inputs[cd_factor], source) +
                        " scales its drag, " + input_name(inputs[dry_mass], source) +
                        " replaces its mass)");
}

}  // namespace

Read<PhysicalFlight> PhysicalModel::design_flight(const QuantityTexts& texts,
                                                  PhysicalOptions options,
                                                  InputSource source) const {
  // Both checks need only the texts and options, so a wrong combination is refused before the
  // design's file is opened.
  if (const Read<Done> none = check_no_quantities(texts, source); !none) return none.problem();
  if (const Read<Done> together = check_together(options, source); !together) {
    return together.problem();
  }
  // Requests with the same four fields share one DesignSource, which spares the rows of a batch
  // from reading the design again. Both callers come here only after a design was read into the
  // options, so it can be dereferenced.
  Read<std::shared_ptr<const DesignSource>> source_read =
      design_source({*options.design, options.config, options.simulation, texts.motor});
  if (!source_read) return source_read.problem();
  PhysicalFlight flight;
  flight.design = *source_read;
  // The motor's name is the one thing filled in among a design's quantities, for the outputs to
  // show; the masses, diameter and drag that are flown lie in the setup.
  flight.quantities.motor_name = flight.design->motor_replaced.empty()
                                     ? flight.design->motors()
                                     : flight.design->motor_replaced;
  flight.options = std::move(options);
  if (std::string why = make_setup(flight); !why.empty()) return Problem::usage(why);
  return flight;
}

Read<PhysicalFlight> PhysicalModel::read_flight(const QuantityTexts& texts,
                                                const OptionTexts& option_texts, InputSource source,
                                                const std::vector<StudiedQuantity>& studied) const {
  // A design goes a way of its own: it gives the rocket itself, so read_quantities is not called
  // and design_flight refuses any quantity given.
  if (option_texts.find(inputs[design_file].name) != nullptr) {
    Read<PhysicalOptions> options = read_options(option_texts, source);
    if (!options) return options.problem();
    return design_flight(texts, std::move(*options), source);
  }
  // A drag curve gives the drag: the quantity may be left out.
  std::vector<QuantityName> optional;
  for (const InputInfo& input : inputs) {
    // An input with replaces set stands in for that quantity, as the drag curve does for the drag.
    // read_row names the drag curve itself, so a second input of this kind has to be added there
    // too.
    if (input.replaces && option_texts.find(input.name) != nullptr) {
      optional.push_back(*input.replaces);
    }
  }
  Read<Quantities> quantities = read_quantities(
      texts,
      source == InputSource::batch_row ? QuantitySource::batch_row : QuantitySource::command_line,
      studied, optional);
  if (!quantities) return quantities.problem();
  // The options are read after the quantities, so when both are wrong the quantity's problem is
  // the one reported.
  Read<PhysicalOptions> options = read_options(option_texts, source);
  if (!options) return options.problem();
  return make_flight(std::move(*quantities), std::move(*options), source);
}

Read<PhysicalFlight> PhysicalModel::read_row(const QuantityTexts& texts, const Options& options,
                                             const OptionTexts& cells) const {
  // The design may come from the command line or from the row. The row starts from a copy of the
  // command line's options and its cells overwrite them: with --wind 3, a cell of 5 flies in 5 m/s
  // and a row that gives no wind in 3.
  if (options.design || cells.find(inputs[design_file].name) != nullptr) {
    PhysicalOptions row = options;
    for (const auto& [name, text] : cells.given) {
      // Each name among the cells must be one of the table's, as the pointer that find_input
      // returns is dereferenced at once.
      const Read<Done> read =
          read_option(row, *find_input(description(), name), text, InputSource::batch_row);
      if (!read) return read.problem();
    }
    return design_flight(texts, std::move(row), InputSource::batch_row);
  }
  std::vector<QuantityName> optional;
  // The curve may have been given once for the whole batch or in this row's cell, and either one
  // makes the drag column optional.
  if (options.drag_curve || cells.find(inputs[drag_curve].name) != nullptr) {
    optional.push_back(*inputs[drag_curve].replaces);
  }
  Read<Quantities> quantities = read_quantities(texts, QuantitySource::batch_row, {}, optional);
  if (!quantities) return quantities.problem();
  PhysicalOptions row = options;
  for (const auto& [name, text] : cells.given) {
    const Read<Done> read =
        read_option(row, *find_input(description(), name), text, InputSource::batch_row);
    if (!read) return read.problem();
  }
  return make_flight(std::move(*quantities), std::move(row), InputSource::batch_row);
}

Read<StudyValue> PhysicalModel::read_value(const Variable& variable, std::string_view text) const {
  if (variable.quantity != nullptr) {
    // A quantity goes through the reading of an entry and comes out as a binary32, so a study
    // flies the same value as a flight with that text given directly. An input's number stays a
    // double and is held to its range.
    const EntryReading reading = read_entry(text);
    if (!reading.value) {
      return Problem::usage("value '" + std::string(text) + "' of " + std::string(variable.name) +
                            " " + reading.problem);
    }
    return StudyValue{std::string(text), as_double(*reading.value)};
  }
  const Read<double> value = read_number(*variable.input, text, InputSource::study);
  if (!value) return value.problem();
  return StudyValue{std::string(text), *value};
}

// Gives the value a study starts from, always as a number, also where the flight itself leaves the
// choice to a default.
double PhysicalModel::value(const Flight& flight, const Variable& variable) const {
  if (variable.quantity != nullptr) {
    return as_double(quantity_value(flight.quantities, *variable.quantity));
  }
  const std::size_t option = index_of(*variable.input);
  // Asks the atmosphere at the ground, so that there is a number even when no temperature was
  // given: at sea level the standard 288.15 K less 273.15 gives 15 degrees Celsius.
  if (option == temperature) {
    // The standard one at the site when none is given.
    return physical::Atmosphere(flight.setup.site).at(0).temperature_k - physical::celsius_zero_k;
  }
  // Turns pascals into hectopascals, so that the standard 101325 Pa at sea level becomes 1013.25.
  // A pressure given as an option goes on to flown_value.
  if (option == pressure && !flight.options.values[pressure]) {
    return physical::Atmosphere(flight.setup.site).at(0).pressure_pa / 100;
  }
  // What is null in the outputs counts as 0 here, such as the diameter of a parachute the flight
  // does not have.
  return flown_value(flight, option).value_or(0);
}

Read<PhysicalFlight> PhysicalModel::with_values(const Flight& flight,
                                                std::span<const SetValue> values) const {
  // Works on a copy, so the nominal flight can serve for the next sample. A variable that this
  // kind of flight cannot take is returned as a Problem; a value that cannot be flown is only
  // noted in unflyable, and the flight is returned with it.
  PhysicalFlight f = flight;
  for (const SetValue& v : values) {
    if (const QuantityInfo* q = v.variable->quantity) {
      if (flight.design) {
        return Problem::usage(std::string(v.variable->name) +
                              ": a design's flight has no quantities; study cd_factor, dry_mass "
                              "or thrust_factor, or an option of the launch");
      }
      if (q->name == QuantityName::burn && flight.motor_curve) {
        return Problem::usage(std::string(v.variable->name) +
                              ": the physical model flies the motor's thrust curve; study thrust "
                              "to scale it, or give --burn and --thrust for a constant thrust");
      }
      // The value is rounded to binary32 like an entry. One from read_value already is that, but
      // one a study has computed may not be.
      if (!set_quantity(f.quantities, *q, from_float(static_cast<float>(v.value)))) {
        f.unflyable = "the masses of the rocket on the motor are beyond the binary32 range";
      }
      continue;
    }
    const InputInfo& input = *v.variable->input;
    // read_value has held typed values to the range, but a computed one may still lie outside: an
    // angle of 95 gives \"angle 95 is out of range\". When several are out, the last one stays as
    // the reason.
    if (!input.range->holds(v.value)) {
      f.unflyable = std::string(input.name) + " " + std::string(v.text) + " is out of range";
    }
    f.options.values[index_of(input)] = v.value;
  }
  // After a bad value the setup is not rebuilt and remains the nominal flight's. That does no
  // harm, as fly and fly_many look at unflyable before they use the setup.
  if (f.unflyable.empty()) {
    if (const Read<Done> together = check_together(f.options, InputSource::study); !together) {
      return together.problem();
    }
    // What the values make impossible together shows up only here, for instance an empty mass
    // drawn above the full mass; the reason is kept and the study goes on.
    f.unflyable = make_setup(f);
  }
  return f;
}

std::string PhysicalModel::hold_delay(Flight& flight) const {
  // Fixes the delay at the one recommended for this flight and returns a note that says so. The
  // text is empty when nothing was changed: a delay is set already, no delays are listed, or there
  // is no recommendation.
  if (flight.setup.delay_s || flight.setup.listed_delays_s.empty()) return {};
  const std::optional<physical::DelayChoice> choice = physical::recommend_delay(flight.setup);
  if (!choice) return {};
  // Goes into the options as well as the setup, because with_values makes the setup anew from the
  // options and would otherwise lose the delay.
  flight.options.values[delay] = choice->delay_s;
  flight.setup.delay_s = choice->delay_s;
  flight.setup.listed_delays_s.clear();
  // Keeps quantities_setup from listing the motor's delays again when the setup is rebuilt, and
  // lets prepare_drag_fit tell this delay from one that was given.
  flight.delay_held = true;
  std::string note = "Delay: ";
  append_real(note, choice->delay_s);
  return note + " s";
}

namespace {

// The rows of a flight to the sink, and to the picture's trace when one is
// drawn.
// The rows of a flight to the sink, and to the picture's trace when one is
// drawn (the rows a picture needs: a few thousand at most).
class RowObserver : public physical::FlightObserver {
 public:
  // Either pointer may be null: without a sink the rows serve the picture alone, without a picture
  // no trace is recorded. Both are borrowed and must outlive the flight, and finish has to be
  // called after it, or the picture is left without its trace.
  RowObserver(RowSink<physical::Row>* sink, FlightPicture* picture)
      : sink_(sink), picture_(picture) {}
  void row(const physical::Row& r) override {
    if (sink_ != nullptr) sink_->row(r);
    if (picture_ == nullptr) return;
    trace_.add(
        {r.time_s, r.altitude_m, r.vertical_velocity_m_s, r.acceleration_m_s2, r.downrange_m},
        r.events != 0);
    // Liftoff and the greatest velocity are not marked on a picture. A row with only these gives 0
    // here and is skipped; one with the greatest velocity and burnout at once is labelled with
    // burnout alone.
    const unsigned marked = r.events & ~(physical::event_liftoff | physical::event_max_velocity);
    if (marked != 0) {
      picture_->events.push_back({picture_event_label(physical::event_names(marked)), r.time_s});
    }
  }
  // The trace kept, into the picture.
  void finish() {
    if (picture_ != nullptr) picture_->trace = trace_.finish();
  }

 private:
  RowSink<physical::Row>* sink_;
  FlightPicture* picture_;
  TraceRecorder trace_{true};
};

// The flight's warnings, and for a design with parts that are not modelled
// a word that says so (the table's summary names them).
PhysicalOutcome outcome_of(const physical::FlightSummary& summary, const PhysicalFlight& flight) {
  std::string warnings = physical::warning_names(summary.warnings);
  if (flight.design && !flight.design->flight->figures().warnings.empty()) {
    // The separator is added only when other warnings stand before it, so the text never begins
    // with a semicolon.
    warnings += (warnings.empty() ? "" : ";") + std::string(unmodelled_parts_warning);
  }
  // The last member is flown: while it is false, the methods that write or plot an outcome do not
  // use its summary.
  return {summary, std::move(warnings), true};
}

// The text of a row's event, alive while the row's record is written.
thread_local std::string row_event;

// The largest Cd a fit searches: far beyond any rocket's (its flight barely
// leaves the rail), and short of the drags whose flights grow stiff.
constexpr double largest_fitted_cd = 1e6;

// The largest factor on a design's drag a fit searches: a hundred times a
// rocket's own drag is far beyond any that flies as designed.
constexpr double largest_fitted_factor = 100;

// A first guess of a model rocket's Cd, the middle of the usual 0.3 to 0.8:
// the flight whose recommended delay a drag fit holds.
constexpr double first_guess_cd = 0.55;

}  // namespace

PhysicalOutcome PhysicalModel::fly(const Flight& flight, const FlyRequest& request,
                                   RowSink<Row>& sink, FlightPicture* picture) const {
  if (!flight.unflyable.empty()) return unflown();
  physical::FlightSetup setup = flight.setup;
  // Looks at the option and not the setup to see whether an interval was given. The default
  // follows the format: 10 s of flight make about 20 rows in a table and about 100 otherwise,
  // besides those at events.
  if (!flight.options.values[interval]) {
    setup.interval_s = request.table ? table_interval_s : record_interval_s;
  }
  // A flight that cannot be flown has already returned, so it gets no table header. The call
  // stands before physical::fly because the rows arrive while that runs.
  if (request.rows) sink.start();
  // --summary-only makes no rows at all, unless a picture needs them.
  if (!request.rows && picture == nullptr) return outcome_of(physical::fly(setup), flight);
  // A caller that wants a picture without rows still passes a sink; it is withheld here so that no
  // row reaches it.
  RowObserver observer(request.rows ? &sink : nullptr, picture);
  const PhysicalOutcome outcome = outcome_of(physical::fly(setup, &observer), flight);
  observer.finish();
  return outcome;
}

void PhysicalModel::fly_many(std::span<const Flight> flights, std::span<Outcome> outcomes) const {
  // The outcome at index i belongs to the flight at index i, so outcomes must be at least as long
  // as flights. An unflyable flight still fills its place.
  for (std::size_t i = 0; i < flights.size(); ++i) {
    if (!flights[i].unflyable.empty()) {
      outcomes[i] = unflown();
      continue;
    }
    // The flights are const and may be used again, so the interval is changed in a copy of the
    // setup.
    physical::FlightSetup setup = flights[i].setup;
    setup.interval_s = 0;
    outcomes[i] = outcome_of(physical::fly(setup), flights[i]);
  }
}

namespace {

// A design's flight has no quantities: the motors flown alone.
void add_design_quantity_fields(Record& record, const PhysicalFlight& flight) {
  record.open("inputs");
  // Each quantity's field is written without a value, so the record has these names for a design's
  // flight too.
  for (const QuantityInfo& info : quantity_infos()) {
    const bool mass = info.name == QuantityName::full || info.name == QuantityName::empty;
    record.number(info.key, std::nullopt, mass ? Measure::mass : Measure::plain);
  }
  record.text("motor", flight.quantities.motor_name).close();
}

// The text of an option that is no number, as flown; none where it is not.
std::optional<std::string_view> flown_text(const PhysicalFlight& f, std::size_t option) {
  // A view returned from here points into the flight's options or its design, so the flight must
  // live until the text has been written.
  const DesignSource* d = f.design.get();
  switch (option) {
    case drag_curve:
      if (f.options.drag_curve_file.empty()) return std::nullopt;
      return f.options.drag_curve_file;
    case wind_profile:
      // Judged by the exponent as flown, so the word is right also when a stored simulation set
      // the profile and no option did.
      return f.setup.wind_exponent == 0 ? "constant" : "power";
    case design_file:
      if (d == nullptr) return std::nullopt;
      return d->file;
    case config:
      if (d == nullptr) return std::nullopt;
      return d->choice.configuration_name;
    case simulation:
      if (d == nullptr || d->choice.simulation == nullptr) return std::nullopt;
      return d->choice.simulation->name;
    case rotation:
      if (d == nullptr) return std::nullopt;
      // Asked of the setup because the option may have been left out, in which case its value
      // alone would not tell.
      return physical::turns(f.setup) ? "on" : "off";
    default:
      return std::nullopt;
  }
}

bool is_text(std::size_t option) {
  // Has to name the same options as the cases of flown_text. One that is missing here would go to
  // flown_value, whose default makes it null.
  return option == drag_curve || option == wind_profile || option == design_file ||
         option == config || option == simulation || option == rotation;
}

}  // namespace

void PhysicalModel::add_input_fields(Record& record, const Flight* flight) const {
  // The flight may be null, for inputs that could not be read: each input is then written as null,
  // under the same name and in the same order.
  if (flight != nullptr && flight->design) {
    add_design_quantity_fields(record, *flight);
  } else {
    add_quantity_fields(record, flight != nullptr ? &flight->quantities : nullptr);
  }
  record.open("physical_inputs", false, flight == nullptr).text("model", "physical");
  for (const InputInfo& input : inputs) {
    if (is_text(index_of(input))) {
      const std::optional<std::string_view> text =
          flight != nullptr ? flown_text(*flight, index_of(input)) : std::nullopt;
      if (text) {
        record.text(input.name, *text);
      } else {
        record.null(input.name);
      }
      continue;
    }
    if (flight == nullptr) {
      record.null(input.name);
    } else if (input.flag) {
      // to_apogee is the table's one flag, so its member of the setup is written without a look at
      // the index. A second flag would need a choice here.
      record.flag(input.name, flight->setup.to_apogee);
    } else {
      record.real(input.name, flown_value(*flight, index_of(input)), input.measure);
    }
  }
  record.close();
}

void PhysicalModel::add_input_texts(Record& record, const CellTexts& cells) const {
  add_quantity_texts(record, cells);
  record.open("physical_inputs").text("model", "physical");
  for (const InputInfo& input : inputs) {
    // Writes the cells as they were typed, with no reading or checking, so a row that could not be
    // read can still show its inputs; an input without a cell is null.
    if (const std::string* text = cells(input.name)) {
      record.text(input.name, *text);
    } else {
      record.null(input.name);
    }
  }
  record.close();
}

void PhysicalModel::add_summary_fields(Record& record, const Outcome& outcome) const {
  // The summary of an outcome that was not flown does not describe a flight, so it is kept from
  // the writer and only the status goes out.
  if (!outcome.flown) {
    add_no_summary_fields(record, unflown_status);
    return;
  }
  add_physical_summary_fields(record, &outcome.summary, outcome.warnings);
}

void PhysicalModel::add_no_summary_fields(Record& record, std::string_view status) const {
  add_physical_summary_fields(record, nullptr, "", status);
}

bool PhysicalModel::add_row_fields(Record& record, const Row& row) const {
  // The event's text lies in row_event, one for each thread, and the next row overwrites it. A
  // row's record therefore has to be written out before the same thread adds the next one.
  add_physical_row_fields(record, row, row_event);
  return true;
}

std::span<const FieldInfo> PhysicalModel::row_fields(const Flight& flight) const {
  // A rocket that turns has further fields for its angle of attack and pitch. The setup is asked,
  // as table_header does, so a design flown with --rotation off gets the shorter list.
  return physical_row_fields(physical::turns(flight.setup));
}

void PhysicalModel::table_header(std::string& out, const Flight& flight, Units units,
                                 const FlyRequest& request) const {
  append_physical_table_header(out, units, request.wide, physical::turns(flight.setup));
}

void PhysicalModel::table_row(std::string& out, const Row& row, Units units,
                              const FlyRequest& request) const {
  append_physical_table_row(out, row, units, request.wide);
}

namespace {

// "design Small 3-fin (rocket.ork), configuration [C6-5]", and the study's
// own factors on it where they are not the design's.
std::string design_text(const PhysicalFlight& f, Units units) {
  // Needs a flight with a design, which the callers check first. Parts without a name, replaced
  // motor or given option are left out of the sentence.
  const DesignSource& d = *f.design;
  std::string text = "design " + d.design->name + " (" + d.file + ")";
  if (!d.choice.configuration_name.empty())
    text += ", configuration " + d.choice.configuration_name;
  if (!d.motor_replaced.empty()) text += ", motor " + d.motor_replaced + " in every mount";
  // The test is whether the option was given, so a factor of 1 that was asked for is still
  // mentioned.
  if (const std::optional<double> factor = f.options.values[cd_factor]) {
    text += ", cd_factor " + human_real(*factor, Measure::plain, units);
  }
  // The number and the symbol are made from the same measure and units, so that they stay in step
  // when the mass is not shown in grams.
  if (const std::optional<double> grams = f.options.values[dry_mass]) {
    text += ", dry mass " + human_real(*grams, Measure::mass, units) + " " +
            std::string(unit_symbol(Measure::mass, units));
  }
  return text;
}

}  // namespace

std::string PhysicalModel::inputs_text(const Flight& flight, Units units) const {
  if (flight.design) return design_text(flight, units);
  return quantities_text(flight.quantities, units, true, true);
}

std::string PhysicalModel::fixed_text(const Flight& flight,
                                      const std::vector<const Variable*>& varied) const {
  // A design has no quantities to list, so varied plays no part and the design's own text serves
  // as the title.
  if (flight.design) return design_text(flight, Units::metric);
  return fixed_quantities_text(flight.quantities, varied);
}

void PhysicalModel::summary_text(std::string& out, const Flight& flight, const Outcome& outcome,
                                 Units units) const {
  out += "Physical model: " + inputs_text(flight, units) + "\n";
  if (!flight.quantities.motor_name.empty()) out += "Motor: " + flight.quantities.motor_name + "\n";
  if (!flight.options.drag_curve_file.empty()) {
    out += "Drag coefficient from " + flight.options.drag_curve_file + "\n";
  }
  if (flight.design) {
    const DesignSource& d = *flight.design;
    if (d.choice.simulation != nullptr) {
      out += "Stored simulation: " + d.choice.simulation->name + "\n";
    }
    for (const std::string& warning : d.flight->figures().warnings) {
      out += "Design: " + warning + "\n";
    }
  }
  if (!outcome.flown) {
    // The reason lies in the flight and not in the outcome, so the two passed in must belong
    // together.
    out += "Status: invalid, " + flight.unflyable + "\n";
    return;
  }
  append_physical_summary_text(out, outcome.summary, units);
}

std::string PhysicalModel::picture_subtitle(const Flight& flight) const {
  if (flight.design) return design_text(flight, Units::metric);
  std::string text = quantities_text(flight.quantities, Units::metric, true);
  if (!flight.quantities.motor_name.empty())
    text += " (motor " + flight.quantities.motor_name + ")";
  return text;
}

std::size_t PhysicalModel::status(const Outcome& outcome) const {
  // Finds the index by the status's word, so the order of physical_statuses can change without an
  // edit here. status_text goes through the same index and so agrees with it.
  const std::string_view word =
      outcome.flown ? physical_status_word(outcome.summary) : unflown_status;
  const std::span<const WordInfo> all = physical_statuses();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].word == word) return i;
  }
  // A word that is not in the list counts as the last status. The list must not be empty, as the
  // size less 1 would wrap round.
  return all.size() - 1;
}

std::string PhysicalModel::status_text(const Outcome& outcome) const {
  return std::string(physical_statuses()[status(outcome)].word);
}

std::optional<double> PhysicalModel::figure(const Outcome& outcome, std::size_t field) const {
  if (!outcome.flown) return std::nullopt;
  return physical_figure(outcome.summary, field);
}

PointStatus PhysicalModel::point(const Outcome& outcome) const {
  if (!outcome.flown) return PointStatus::failed;
  // Comes before the tests of the status: a flight cut off by the time limit on its way down has
  // reached its apogee and is plotted as such, which leaves coast_limit for one that was still
  // without an apogee.
  if (outcome.summary.apogee_m) return PointStatus::apogee;
  if (outcome.summary.status == physical::FlightStatus::no_liftoff) return PointStatus::no_liftoff;
  if (outcome.summary.status == physical::FlightStatus::time_limit) return PointStatus::coast_limit;
  return PointStatus::failed;  // status error
}

std::optional<double> PhysicalModel::end_height(const Outcome& outcome) const {
  // Looks at the status alone, unlike point, so a flight that ran into the time limit after its
  // apogee has an end height too.
  if (!outcome.flown || outcome.summary.status != physical::FlightStatus::time_limit) {
    return std::nullopt;
  }
  return outcome.summary.end_height_m;
}

std::string_view PhysicalModel::no_apogee_word(const Outcome& outcome) const {
  return outcome.flown ? "none" : unflown_status;
}

Read<DragFitSetup> PhysicalModel::prepare_drag_fit(Flight& flight) const {
  // A design's flight is held as it is, its delay the design's; the fit is
  // of a factor on its drag.
  if (flight.design) {
    // The false has the search run in binary64, the precision in which the options hold the
    // factor; with_drag passes each value tried on through cd_factor.
    return DragFitSetup{false,       "Factor on the design's drag", "factors",
                        "cd_factor", largest_fitted_factor,         {}};
  }
  // with_drag sets a constant Cd but leaves the file's name in the options, so the summary would
  // name a curve that was not flown.
  if (!flight.options.drag_curve_file.empty()) {
    return Problem::usage("--drag-curve: fit-drag finds a constant drag coefficient; give none");
  }
  DragFitSetup setup{false, "Drag coefficient", "drag coefficients", "cd", largest_fitted_cd, {}};
  // Only a delay that was given is noted as given. One held earlier goes on to hold_delay, which
  // finds a delay set and returns an empty text, so it stays as it is without a note.
  if (flight.setup.delay_s && !flight.delay_held) {
    std::string note = "Delay: ";
    append_real(note, *flight.setup.delay_s);
    setup.notes.push_back(note + " s, as given");
    return setup;
  }
  // The recommended delay changes with the Cd: held at the first guess's,
  // the apogee falls steadily as the Cd rises, and the answer flies with it.
  Flight guess = with_drag(flight, first_guess_cd);
  const std::string held = hold_delay(guess);
  if (held.empty()) return setup;
  // Only the delay is taken over from the guess. Its Cd is left behind, as with_drag sets one for
  // each value tried. The same four members are set as in hold_delay, for the same reasons.
  flight.options.values[delay] = guess.options.values[delay];
  flight.setup.delay_s = guess.setup.delay_s;
  flight.setup.listed_delays_s.clear();
  flight.delay_held = true;
  std::string note = held + ", the recommended delay of a first guess of Cd ";
  append_real(note, first_guess_cd);
  setup.notes.push_back(note + " (give --delay to choose one)");
  return setup;
}

PhysicalFlight PhysicalModel::with_drag(const Flight& flight, double drag) const {
  PhysicalFlight f = flight;
  if (f.design) {
    // A factor acts on the design's drag through design_setup, so the setup has to be made anew;
    // the flight's other options go into it again unchanged.
    f.options.values[cd_factor] = drag;
    f.unflyable = make_setup(f);
    return f;
  }
  // Only the drag changes, so the rest of the setup is kept, a held delay with it. The flight uses
  // the double itself, while the quantity shown is the nearest binary32: 0.55 is flown as 0.55 and
  // stored as about 0.550000012.
  f.setup.drag = DragCoefficient(drag);
  f.quantities.entered.drag_factor = from_float(static_cast<float>(drag));
  return f;
}

std::optional<double> PhysicalModel::apogee(const Outcome& outcome) const {
  if (!outcome.flown) return std::nullopt;
  return outcome.summary.apogee_m;
}

}  // namespace volo::vsim
