/*
 * Turns option texts, positional values and a motor file into the six flight parameters. The table
 * of infos drives it: keys, help texts, error messages and the member each value lands in all come
 * from there. Parsing the command line just stores texts; resolve_quantities later merges the
 * positional ones with the named ones, reads them through read_entry, lets apply_motor fill what
 * is still unknown and then looks for gaps. The known flags, indexed like the table, carry what is
 * already settled from one step to the next. Errors go to fail_usage, and the code after such a
 * call counts on it not returning.
 */
#include "volo-sim/quantities.h"

#include <CLI/CLI.hpp>

#include "console/line_input.h"
#include "volo-sim/failure.h"
#include "volo-sim/motor_file.h"
#include "volo-sim/number_format.h"

namespace volo::vsim {
namespace {

// The rows must stand in the order of the QuantityName enumerators, since index_of uses the
// enumerator's number as the row: burn is 0, drag is 5. The same order assigns the positional
// values, so moving a row changes what a command line means.
constexpr std::array<QuantityInfo, 6> infos{{
    {QuantityName::burn, "burn", "S", "s", "burn time in seconds", &FlightParameters::burn_time},
    {QuantityName::full, "full", "G", "g", "mass with a full motor in grams",
     &FlightParameters::mass_full},
    {QuantityName::empty, "empty", "G", "g", "mass with an empty motor in grams",
     &FlightParameters::mass_empty},
    {QuantityName::thrust, "thrust", "N", "N", "average thrust in newtons",
     &FlightParameters::thrust},
    {QuantityName::diameter, "diameter", "MM", "mm", "body diameter in millimetres",
     &FlightParameters::diameter},
    {QuantityName::drag, "drag", "F", "", "drag factor (0.85 is usual)",
     &FlightParameters::drag_factor},
}};

std::size_t index_of(QuantityName name) { return static_cast<std::size_t>(name); }

std::string describe(const QuantityInfo& info) { return std::string(info.description); }

Single read_or_fail(std::string_view what, std::string_view text, std::string_view expected) {
  const EntryReading reading = read_entry(text);
  if (!reading.value) {
    fail_usage(std::string(what) + ": \"" + std::string(text) + "\" " + reading.problem +
               "; expected the " + std::string(expected));
  }
  // Reached with a value present, because fail_usage does not come back; if it did, this would
  // dereference an empty optional.
  return *reading.value;
}

// A value worked out from a motor file, stored as an entry of it would be.
Single store_worked_out(double value, std::string_view what, std::string_view file) {
  // The double goes through the extended format and is rounded to binary32 here, so a motor's
  // figure has the same precision as a typed one. A value too large shows up in the overflow flag
  // and becomes a usage error.
  const StoreResult stored = arithmetic().store(extended_from_double(value));
  if (stored.overflow) {
    fail_usage(std::string(what) + " from " + std::string(file) + " is beyond the binary32 range");
  }
  return Single::from_bits(stored.bits);
}

}  // namespace

const std::array<QuantityInfo, 6>& quantity_infos() { return infos; }

const QuantityInfo& quantity_info(QuantityName name) { return infos[index_of(name)]; }

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// for the whole run and must not be freed.
const QuantityInfo* find_quantity(std::string_view key) {
  for (const QuantityInfo& info : infos) {
    if (info.key == key) return &info;
  }
  return nullptr;
}

EntryReading read_entry(std::string_view text) {
  // Tested before the conversion so that an empty text, or one of spaces and tabs, is reported as
  // missing and does not reach the converter.
  if (text.find_first_not_of(" \t") == std::string_view::npos) return {std::nullopt, "is empty"};
  // One numeric item is asked for, which is why an accepted conversion can be read as a Single
  // from the front of its values.
  static constexpr ItemType types[] = {ItemType::number};
  const EntryConversion conversion = convert_entry_line(text, types);
  switch (conversion.outcome) {
    case EntryOutcome::accepted:
      return {std::get<Single>(conversion.values.front()), {}};
    case EntryOutcome::redo:
      return {std::nullopt, "is not a number"};
    case EntryOutcome::error:
      break;
  }
  // Error 13 gets its own wording; any other error number falls through to the range message
  // below.
  if (conversion.error_number == 13) {
    return {std::nullopt, "has a type suffix that does not fit the number"};
  }
  return {std::nullopt, "is beyond the binary32 range (about 3.4e38)"};
}

// The callbacks keep a reference to texts, so it must outlive the parsing of the command. The
// index i is captured by value because it ends with each turn of the loop.
void add_quantity_options(CLI::App& command, QuantityTexts& texts) {
  for (const QuantityInfo& info : infos) {
    const std::size_t i = index_of(info.name);
    command
        .add_option_function<std::string>(
            "--" + std::string(info.key),
            [&texts, i](const std::string& value) { texts.named[i] = value; },
            describe(info))
        ->option_text(std::string(info.placeholder))
        ->group("Quantities");
  }
  // Any number of values is taken here; resolve_quantities checks the count, as it depends on
  // which quantities may be left out.
  command.add_option("quantities", texts.positional,
                     "the six quantities in the dialogue's order: burn full empty thrust diameter drag")
      ->group("Quantities");
  command
      .add_option_function<std::string>(
          "--motor", [&texts](const std::string& value) { texts.motor = value; },
          "a RASP motor file for burn time, thrust and masses; FILE.eng:NAME picks one of "
          "several motors")
      ->option_text("FILE.eng[:NAME]")
      ->group("Motor file");
  command
      .add_option_function<std::string>(
          "--rocket", [&texts](const std::string& value) { texts.rocket = value; },
          "the rocket's mass without a motor, in grams (with --motor)")
      ->option_text("G")
      ->group("Motor file");
}

void apply_motor(std::string_view reference, const std::optional<std::string>& rocket,
                 std::string_view rocket_source, std::string_view no_rocket,
                 std::array<bool, 6>& known, Quantities& q) {
  const Motor motor = load_motor(reference);
  q.motor_name = motor.name;
  q.delays_s = motor.delays_s;
  q.plugged = motor.plugged;
  FlightParameters& entered = q.entered;
  auto set = [&](QuantityName name, double value, std::string_view what) {
    const std::size_t i = index_of(name);
    if (known[i]) return;  // an explicit value wins
    entered.*infos[i].field = store_worked_out(value, what, reference);
    known[i] = true;
  };
  set(QuantityName::burn, motor.burn_time_s(), "the burn time");
  set(QuantityName::thrust, motor.average_thrust_n(), "the average thrust");
  // With both masses given explicitly the rocket's mass is not needed, so its absence is no error
  // and a text given for it is not read.
  if (known[index_of(QuantityName::full)] && known[index_of(QuantityName::empty)]) return;
  if (!rocket || rocket->find_first_not_of(" \t") == std::string::npos) {
    fail_usage(std::string(no_rocket));
  }
  const Single rocket_mass = read_or_fail(rocket_source, *rocket,
                                          "rocket's mass without a motor in grams");
  // The full mass adds the loaded motor, the empty mass adds it less its propellant: a 100 g
  // rocket with a 24 g motor holding 12 g of propellant gives 124 g and 112 g. If one mass was
  // explicit, just the other is set.
  const double rocket_g = static_cast<double>(to_float(rocket_mass));
  set(QuantityName::full, rocket_g + motor.loaded_g, "the full mass");
  set(QuantityName::empty, rocket_g + (motor.loaded_g - motor.propellant_g), "the empty mass");
}

ResolvedQuantities resolve_quantities(const QuantityTexts& texts,
                                      std::initializer_list<QuantityName> optional_names) {
  std::array<std::optional<std::string>, 6> given = texts.named;
  if (!texts.positional.empty()) {
    // The values fill the quantities in the dialogue's order: all six, or
    // those a study does not leave out (optional_names).
    std::vector<std::size_t> slots;
    std::string names;
    for (std::size_t i = 0; i < infos.size(); ++i) {
      bool left_out = false;
      for (QuantityName name : optional_names) left_out |= name == infos[i].name;
      if (left_out) continue;
      slots.push_back(i);
      names += (names.empty() ? "" : " ") + std::string(infos[i].key);
    }
    // Six values fill everything even when some quantities are optional. With drag optional, five
    // values fill burn to diameter, six fill all, and four are an error.
    if (texts.positional.size() == infos.size()) {
      slots = {0, 1, 2, 3, 4, 5};
    } else if (texts.positional.size() != slots.size()) {
      fail_usage(slots.size() == infos.size()
                     ? "expected the six quantities burn full empty thrust diameter drag as "
                       "values, got " + std::to_string(texts.positional.size())
                     : "expected the quantities " + names + " as values, got " +
                           std::to_string(texts.positional.size()));
    }
    for (std::size_t k = 0; k < slots.size(); ++k) {
      const std::size_t i = slots[k];
      // Giving a quantity both ways is refused even when the two texts agree.
      if (given[i]) {
        fail_usage("the " + describe(infos[i]) +
                   " is given twice, as a value and as --" + std::string(infos[i].key));
      }
      given[i] = texts.positional[k];
    }
  }

  ResolvedQuantities resolved;
  FlightParameters& entered = resolved.quantities.entered;
  std::array<bool, 6> known{};
  // Explicit texts are read before the motor file is applied, so that apply_motor finds them
  // marked as known and leaves them alone. Positional values are in given by now, so an unreadable
  // one is reported under its option name too.
  for (const QuantityInfo& info : infos) {
    const std::size_t i = index_of(info.name);
    if (!given[i]) continue;
    entered.*info.field = read_or_fail("--" + std::string(info.key), *given[i], describe(info));
    known[i] = true;
  }

  if (texts.rocket && !texts.motor) fail_usage("--rocket needs --motor FILE.eng");
  if (texts.motor) {
    apply_motor(*texts.motor, texts.rocket, "--rocket",
                "--motor needs --rocket G, the rocket's mass without a motor in grams", known,
                resolved.quantities);
  }

  for (const QuantityInfo& info : infos) {
    const std::size_t i = index_of(info.name);
    if (known[i]) continue;
    bool may_stay_unset = false;
    for (QuantityName name : optional_names) may_stay_unset |= name == info.name;
    if (may_stay_unset) {
      resolved.unset.push_back(info.name);
      continue;
    }
    // The motor hint is added for the four quantities a motor file can supply. Once a motor has
    // been applied those are known, so what can still be missing is the diameter or the drag.
    fail_usage("missing the " + describe(info) + ": give --" + std::string(info.key) +
               (info.name == QuantityName::burn || info.name == QuantityName::thrust ||
                        info.name == QuantityName::full || info.name == QuantityName::empty
                    ? " or a motor file with --motor"
                    : "") +
               ", or all six quantities as values");
  }
  return resolved;
}

}  // namespace volo::vsim
