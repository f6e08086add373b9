/*
 * Builds the six flight parameters from texts given by name, as values in order, or through a
 * motor, and refuses what is missing, given twice or already under study. read_quantities first
 * settles which text belongs to which quantity, then reads those texts, then lets the motor fill
 * the gaps, and last looks for what is still missing; explicit values win because they are read
 * before the motor's. Masses that follow from the rocket's mass go through set_quantity, which a
 * caller can use again to change that mass. Errors come back as Problem values, and motors are
 * kept in a map shared between threads.
 */
#include "volo-sim/input/quantities.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "console/run.h"
#include "volo-sim/input/entry.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// The rows must stand in the order of QuantityName, since index_of uses the enum's value as the
// row. The same order is the one in which values without names are taken.
constexpr std::array<QuantityInfo, 6> infos{{
    {QuantityName::burn, "burn", "S", "s", "burn time in seconds", "", &FlightParameters::burn_time,
     "burn time (s)"},
    {QuantityName::full, "full", "G", "g", "mass with a full motor in grams", "",
     &FlightParameters::mass_full, "full mass (g)"},
    {QuantityName::empty, "empty", "G", "g", "mass with an empty motor in grams", "",
     &FlightParameters::mass_empty, "empty mass (g)"},
    {QuantityName::thrust, "thrust", "N", "N", "average thrust in newtons", "",
     &FlightParameters::thrust, "thrust (N)"},
    {QuantityName::diameter, "diameter", "MM", "mm", "body diameter in millimetres", "",
     &FlightParameters::diameter, "diameter (mm)"},
    {QuantityName::drag, "drag", "F", "", "drag factor",
     "a model rocket's usually lies between 0.3 and 0.8", &FlightParameters::drag_factor,
     "drag factor"},
}};

// Kept out of the table because it is no flight parameter: its null field is how quantity_value
// and set_quantity recognise it. index_of must not be used to find it in infos.
constexpr QuantityInfo rocket{QuantityName::rocket,
                              "rocket",
                              "G",
                              "g",
                              "rocket's mass without a motor in grams",
                              "",
                              nullptr,
                              "rocket without motor (g)"};

std::size_t index_of(QuantityName name) { return static_cast<std::size_t>(name); }

std::string ordinal(std::size_t n) {
  static constexpr const char* suffixes[] = {"th", "st", "nd", "rd"};
  // The tens digit is tested for 11 to 13: 12 gives 12 % 100 / 10 = 1 and so "12th", while 22
  // gives 2 and takes suffixes[2], "22nd".
  return std::to_string(n) + (n % 100 / 10 != 1 && n % 10 < 4 ? suffixes[n % 10] : "th");
}

// How the messages name what was given.
struct Naming {
  QuantitySource source;

  std::string quantity(const QuantityInfo& info) const {
    return (source == QuantitySource::command_line ? "--" : "") + std::string(info.key);
  }
  std::string motor() const {
    return source == QuantitySource::command_line ? "--motor" : "motor_file";
  }
  // What else gives a quantity that a motor file gives.
  std::string or_motor() const {
    return source == QuantitySource::command_line ? " or --motor FILE.eng" : " or a motor_file";
  }
};

Problem unreadable(const std::string& where, std::string_view text, const std::string& problem,
                   const QuantityInfo& info) {
  return Problem::usage(where + " '" + std::string(text) + "' " + problem + "; expected the " +
                        std::string(info.description));
}

// A value worked out from a motor file, stored as an entry of it would be. A
// value beyond the binary32 range, or one that is not 0 but stores as 0, is
// an error of the file.
Read<Single> store_worked_out(double value, std::string_view what, std::string_view file) {
  const StoreResult stored = arithmetic().store(extended_from_double(value));
  if (stored.overflow) {
    return Problem::input_output(std::string(what) + " from " + std::string(file) +
                                 " is beyond the binary32 range");
  }
  // The mask drops the sign bit, so that a negative zero counts as zero too. A value that is
  // exactly 0 passes.
  if ((stored.bits & 0x7FFFFFFFu) == 0 && value != 0) {
    return Problem::input_output(std::string(what) + " from " + std::string(file) +
                                 " is too small for binary32 and would be 0");
  }
  return Single::from_bits(stored.bits);
}

// rocket + grams in binary32, as a mass worked out from the motor.
std::optional<Single> mass_on_motor(Single rocket_g, double grams) {
  const double value = static_cast<double>(to_float(rocket_g)) + grams;
  const StoreResult stored = arithmetic().store(extended_from_double(value));
  if (stored.overflow) return std::nullopt;
  return Single::from_bits(stored.bits);
}

// The motor a reference names, or why there is none: found once per process
// and kept, so that batch rows naming the same motor (or the same bad one)
// cost no second look, nor an exception each.
Read<std::shared_ptr<const Motor>> motor_of(const std::string& reference) {
  static std::mutex mutex;
  static std::map<std::string, Read<std::shared_ptr<const Motor>>, std::less<>> found;
  std::lock_guard lock(mutex);
  if (const auto it = found.find(reference); it != found.end()) return it->second;
  // A placeholder that both paths below replace. An exception other than a Failure leaves before
  // anything is kept, so the next call tries again.
  Read<std::shared_ptr<const Motor>> motor = Problem::usage("");
  try {
    motor = load_motor(reference);
  } catch (const Failure& failure) {
    motor = Problem{failure.status(), failure.what()};
  }
  found.emplace(reference, motor);
  return motor;
}

bool contains(const std::vector<StudiedQuantity>& studied, QuantityName name) {
  for (const StudiedQuantity& s : studied) {
    if (s.name == name) return true;
  }
  return false;
}

// For names that contains() has already found. The last return is there for the compiler's sake of
// a value on each path, and needs a list that is not empty.
const StudiedQuantity& studied_one(const std::vector<StudiedQuantity>& studied, QuantityName name) {
  for (const StudiedQuantity& s : studied) {
    if (s.name == name) return s;
  }
  return studied.front();
}

// The slots are rows of infos, so {4, 5} gives "diameter drag".
std::string keys(const std::vector<std::size_t>& slots) {
  std::string text;
  for (std::size_t i : slots) {
    if (!text.empty()) text += ' ';
    text += infos[i].key;
  }
  return text;
}

}  // namespace

const std::array<QuantityInfo, 6>& quantity_infos() { return infos; }

const QuantityInfo& quantity_info(QuantityName name) {
  return name == QuantityName::rocket ? rocket : infos[index_of(name)];
}

const QuantityInfo& rocket_info() { return rocket; }

// Searches the six rows only: "rocket" gives null and has to be handled by the caller. The match
// is exact, including case.
const QuantityInfo* find_quantity(std::string_view key) {
  for (const QuantityInfo& info : infos) {
    if (info.key == key) return &info;
  }
  return nullptr;
}

bool given_by_motor(QuantityName name) {
  return name == QuantityName::burn || name == QuantityName::full || name == QuantityName::empty ||
         name == QuantityName::thrust;
}

// A rocket's mass that has not been set reads as a default Single.
Single quantity_value(const Quantities& q, const QuantityInfo& quantity) {
  if (quantity.field == nullptr) return q.rocket_g.value_or(Single());
  return q.entered.*quantity.field;
}

bool set_quantity(Quantities& q, const QuantityInfo& quantity, Single value) {
  if (quantity.field != nullptr) {
    q.entered.*quantity.field = value;
    return true;
  }
  const std::optional<Single> full =
      q.full_follows ? mass_on_motor(value, q.motor_loaded_g) : q.entered.mass_full;
  const std::optional<Single> empty =
      q.empty_follows ? mass_on_motor(value, q.motor_loaded_g - q.motor_propellant_g)
                      : q.entered.mass_empty;
  // Both sums are made before anything is written, so a false return leaves q as it was.
  if (!full || !empty) return false;
  q.rocket_g = value;
  q.entered.mass_full = *full;
  q.entered.mass_empty = *empty;
  return true;
}

// Returns the first problem it meets, and a Quantities only when nothing is missing. Quantities
// that are studied or optional may be absent, and those keep the default in `entered`.
Read<Quantities> read_quantities(const QuantityTexts& texts, QuantitySource source,
                                 const std::vector<StudiedQuantity>& studied,
                                 const std::vector<QuantityName>& optional) {
  const Naming naming{source};
  const bool with_motor = texts.motor.has_value();
  // Each quantity's text and where it came from: by its name, or as value
  // k of those in order (position k + 1). The names are made only for a
  // message: a batch reads many rows.
  std::array<const std::string*, 6> given{};
  std::array<std::size_t, 6> position{};
  const auto where = [&](std::size_t i) {
    return position[i] == 0 ? naming.quantity(infos[i]) : "the " + ordinal(position[i]) + " value";
  };
  for (const QuantityInfo& info : infos) {
    const std::size_t i = index_of(info.name);
    if (texts.named[i]) given[i] = &*texts.named[i];
    // A studied quantity gets its value elsewhere, so a text for it is refused here, before its
    // number is read.
    if (given[i] && contains(studied, info.name)) {
      return Problem::usage(where(i) + " gives the " + std::string(info.description) + ", which " +
                            studied_one(studied, info.name).by + "; leave out " + where(i));
    }
  }

  if (!texts.positional.empty()) {
    // The values fill the quantities in the dialogue's order: all six, or
    // those that are neither studied nor given by the motor.
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < infos.size(); ++i) {
      // With a motor and nothing studied, the places left are diameter and drag. A quantity given
      // by name keeps its place, so giving it as a value as well is found below as a clash.
      if (contains(studied, infos[i].name) || (with_motor && given_by_motor(infos[i].name))) {
        continue;
      }
      slots.push_back(i);
    }
    const std::size_t count = texts.positional.size();
    // An optional quantity not given by name takes no value when the
    // values are one fewer for each.
    std::vector<std::size_t> without_optional;
    for (std::size_t i : slots) {
      if (std::find(optional.begin(), optional.end(), infos[i].name) == optional.end() ||
          given[i] != nullptr) {
        without_optional.push_back(i);
      }
    }
    // With a motor and drag optional, two values fill diameter and drag, and one value fills
    // diameter alone. When the count fits neither list, slots stays whole and the message names
    // them all.
    if (count == without_optional.size() && count != slots.size()) slots = without_optional;
    // Six values where one quantity is studied are one too many. This comes before the plain count
    // test so that the message can point at the value to leave out.
    if (count == infos.size() && !with_motor) {
      for (std::size_t i = 0; i < infos.size(); ++i) {
        if (!contains(studied, infos[i].name)) continue;
        return Problem::usage("the " + ordinal(i + 1) + " value '" + texts.positional[i] +
                              "' gives the " + std::string(infos[i].description) + ", which " +
                              studied_one(studied, infos[i].name).by + "; give only " +
                              keys(slots) + " as values");
      }
      slots = {0, 1, 2, 3, 4, 5};
    } else if (count != slots.size()) {
      return Problem::usage(
          slots.size() == infos.size()
              ? "expected the six quantities burn full empty thrust diameter drag as "
                "values, got " +
                    std::to_string(count)
              : "expected the quantities " + keys(slots) + " as values" +
                    (with_motor ? " (the motor gives the others)" : "") + ", got " +
                    std::to_string(count));
    }
    for (std::size_t k = 0; k < slots.size(); ++k) {
      const std::size_t i = slots[k];
      if (given[i]) {
        return Problem::usage("the " + ordinal(k + 1) + " value '" + texts.positional[k] +
                              "' and " + where(i) + " both give the " +
                              std::string(infos[i].description) + "; give it once");
      }
      // From here a value in order is treated like a named one, except that where() calls it "the
      // 2nd value" and the like.
      given[i] = &texts.positional[k];
      position[i] = k + 1;
    }
  }

  Quantities q;
  std::array<bool, 6> known{};
  for (const QuantityInfo& info : infos) {
    const std::size_t i = index_of(info.name);
    if (!given[i]) continue;
    const EntryReading reading = read_entry(*given[i]);
    // An unreadable text is an error even where a motor could have supplied the quantity.
    if (!reading.value) return unreadable(where(i), *given[i], reading.problem, info);
    q.entered.*info.field = *reading.value;
    known[i] = true;
  }

  // Must be worked out before the motor fills in `known`, as it tells whether the burn time or the
  // thrust was given explicitly.
  q.thrust_given = known[index_of(QuantityName::burn)] || known[index_of(QuantityName::thrust)];
  const bool rocket_studied = contains(studied, QuantityName::rocket);
  if (texts.rocket && rocket_studied) {
    return Problem::usage(
        naming.quantity(rocket) + " gives the " + std::string(rocket.description) + ", which " +
        studied_one(studied, QuantityName::rocket).by + "; leave out " + naming.quantity(rocket));
  }
  // Studying the rocket's mass needs a motor from either source. A mere text for it without a
  // motor is refused on the command line and passed over otherwise.
  if (!with_motor && (rocket_studied || (texts.rocket && source == QuantitySource::command_line))) {
    return Problem::usage(naming.quantity(rocket) +
                          " needs --motor FILE.eng, whose masses it is added to");
  }
  if (with_motor) {
    const std::string& reference = *texts.motor;
    const Read<std::shared_ptr<const Motor>> found = motor_of(reference);
    if (!found) return found.problem();
    const Motor& motor = **found;
    q.motor = *found;
    q.motor_name = motor.name;
    q.delays_s = motor.delays_s;
    q.plugged = motor.plugged;
    // Returns before storing when the quantity is known, so a motor's value that would not fit
    // binary32 is no error if an explicit one replaces it. motor_thrust is likewise set only when
    // the motor's thrust is the one used.
    const auto set = [&](QuantityName name, double value, std::string_view what) -> Read<Done> {
      const std::size_t i = index_of(name);
      if (known[i]) return done();  // an explicit value wins
      const Read<Single> stored = store_worked_out(value, what, reference);
      if (!stored) return stored.problem();
      q.entered.*infos[i].field = *stored;
      if (name == QuantityName::thrust) q.motor_thrust = *stored;
      known[i] = true;
      return done();
    };
    if (const Read<Done> set_burn = set(QuantityName::burn, motor.burn_time_s(), "the burn time");
        !set_burn) {
      return set_burn.problem();
    }
    if (const Read<Done> set_thrust =
            set(QuantityName::thrust, motor.average_thrust_n(), "the average thrust");
        !set_thrust) {
      return set_thrust.problem();
    }
    q.motor_loaded_g = motor.loaded_g;
    q.motor_propellant_g = motor.propellant_g;
    // Taken before the two masses are marked as known below; afterwards an explicit mass could not
    // be told from one that follows the rocket.
    q.full_follows = !known[index_of(QuantityName::full)];
    q.empty_follows = !known[index_of(QuantityName::empty)];
    if (rocket_studied && !q.full_follows && !q.empty_follows) {
      return Problem::usage("the full and the empty mass are given, so the rocket's mass, which " +
                            studied_one(studied, QuantityName::rocket).by +
                            ", changes nothing; leave "
                            "out " +
                            naming.quantity(infos[index_of(QuantityName::full)]) + " and " +
                            naming.quantity(infos[index_of(QuantityName::empty)]));
    }
    if (q.full_follows || q.empty_follows) {
      // With the rocket's mass studied there is no value yet: the masses are only marked as known,
      // so that they are not reported missing, and a later set_quantity fills them.
      if (!rocket_studied) {
        if (!texts.rocket || is_blank(*texts.rocket)) {
          return Problem::usage(naming.quantity(rocket) + " is missing; expected the " +
                                std::string(rocket.description) + ", for the masses from " +
                                naming.motor());
        }
        const EntryReading rocket_g = read_entry(*texts.rocket);
        if (!rocket_g.value) {
          return unreadable(naming.quantity(rocket), *texts.rocket, rocket_g.problem, rocket);
        }
        // A negative mass would only lighten the motor: the masses that
        // follow would look possible, and nothing would say it.
        if (to_float(*rocket_g.value) < 0) {
          return Problem::usage(naming.quantity(rocket) + " '" + *texts.rocket +
                                "' is negative; expected the " + std::string(rocket.description) +
                                ", 0 or more");
        }
        // For the rocket this fails only on overflow, hence the message about the range.
        if (!set_quantity(q, rocket, *rocket_g.value)) {
          return Problem::usage("the masses of the rocket of " + naming.quantity(rocket) + " '" +
                                *texts.rocket + "' on " + reference +
                                " are beyond the binary32 range");
        }
      }
      known[index_of(QuantityName::full)] = known[index_of(QuantityName::empty)] = true;
    }
  }

  // What is left unknown here has neither a text nor a motor's value. The first such quantity in
  // table order is reported, and the rest wait for the next attempt.
  for (const QuantityInfo& info : infos) {
    const std::size_t i = index_of(info.name);
    if (known[i] || contains(studied, info.name)) continue;
    if (std::find(optional.begin(), optional.end(), info.name) != optional.end()) continue;
    std::string message =
        naming.quantity(info) + " is missing; expected the " + std::string(info.description);
    if (given_by_motor(info.name)) message += naming.or_motor();
    if (source == QuantitySource::command_line) message += ", or the quantities as values";
    return Problem::usage(message);
  }
  return q;
}

// Hints do not stop a flight from being read: they are texts for the caller to show, and the list
// is empty when nothing looks odd.
std::vector<std::string> unit_hints(const Quantities& quantities) {
  // The lightest model rockets weigh a few grams and the thinnest body
  // tubes are a few millimetres across: a value below these by a factor
  // near a thousand was most likely written in kilograms or metres.
  constexpr float lightest_rocket_g = 1;
  constexpr float thinnest_body_mm = 1;
  std::vector<std::string> hints;
  const FlightParameters& q = quantities.entered;
  const auto light = [&](Single v, std::string_view what) {
    const float grams = to_float(v);
    // Zero and negative values give no hint, as they are no sign of a wrong unit. A mass of 0.05,
    // which is 50 g written in kilograms, gives one; exactly 1 g does not.
    if (!(grams > 0 && grams < lightest_rocket_g)) return;
    std::string hint = "a ";
    hint += what;
    hint += " of " + number_string(v);
    hints.push_back(hint +
                    " g is lighter than any model rocket; were kilograms written? The masses "
                    "are in grams");
  };
  light(q.mass_full, "full mass");
  // Looked at by itself because the motor hides it in the full mass: 0.05 g on a motor of 24.4 g
  // makes 24.45 g, which passes the test above.
  if (quantities.rocket_g) light(*quantities.rocket_g, "rocket's mass");
  const float diameter = to_float(q.diameter);
  // A tube of 25 mm written as 0.025 is caught here.
  if (diameter > 0 && diameter < thinnest_body_mm) {
    hints.push_back("a diameter of " + number_string(q.diameter) +
                    " mm is thinner than any body tube; were metres written? The diameter is in "
                    "millimetres");
  }
  return hints;
}

}  // namespace volo::vsim
