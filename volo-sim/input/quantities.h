// The six quantities of a flight on the command line or in a batch row: by
// name or in the dialogue's order, each text read as the dialogue reads an
// entry, or burn time, thrust and masses from a motor file and the rocket's
// mass without a motor.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/flight_model.h"
#include "volo-sim/input/entry.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/output/failure.h"

namespace volo::vsim {

// The six quantities as entered (masses in grams), and where they came from.
struct Quantities {
  FlightParameters entered;
  std::string motor_name;        // empty when no motor file was used
  std::vector<Single> delays_s;  // the motor's listed ejection delays, if any
  bool plugged = false;          // the motor has no ejection charge
  // With a motor file: the rocket's mass without a motor and the motor's
  // loaded and propellant masses (grams), from which the full and the empty
  // mass follow where they were not given.
  std::optional<Single> rocket_g;
  double motor_loaded_g = 0;
  double motor_propellant_g = 0;
  bool full_follows = false;
  bool empty_follows = false;
  // The motor read, for a model that flies its thrust curve; and whether
  // the burn time or the thrust was given explicitly all the same (a
  // constant thrust, then).
  std::shared_ptr<const Motor> motor;
  Single motor_thrust;  // the average thrust as the motor gave it
  bool thrust_given = false;
};

// The six in the dialogue's order, then the rocket's mass without a motor
// (a quantity only with a motor file).
enum class QuantityName { burn, full, empty, thrust, diameter, drag, rocket };

struct QuantityInfo {
  QuantityName name;
  std::string_view key;             // "burn": the option --burn and the column burn
  std::string_view placeholder;     // "S", as the help shows the option's value
  std::string_view unit;            // "s"
  std::string_view description;     // "burn time in seconds"
  std::string_view note;            // said in the help after the description, if any
  Single FlightParameters::*field;  // null for the rocket
  std::string_view label;           // "burn time (s)": as an axis or a table's title names it
};

// The six, in the dialogue's order.
const std::array<QuantityInfo, 6>& quantity_infos();
const QuantityInfo& quantity_info(QuantityName name);
// The rocket's mass without a motor.
const QuantityInfo& rocket_info();
// The one of the six with this key, if any.
const QuantityInfo* find_quantity(std::string_view key);
// The quantities a motor file gives: burn, full, empty and thrust.
bool given_by_motor(QuantityName name);

// The value of a quantity (the rocket's: 0 without a motor file).
Single quantity_value(const Quantities& quantities, const QuantityInfo& quantity);
// Sets a quantity; the rocket's mass sets the full and the empty mass that
// follow from it and the motor. False when such a mass is beyond the binary32
// range (it is then left as it was).
bool set_quantity(Quantities& quantities, const QuantityInfo& quantity, Single value);

// The texts given for the quantities: on the command line (--burn ..., the
// values in order, --motor, --rocket) or in a batch row (the columns burn
// ..., motor_file, rocket; blank cells left unset).
struct QuantityTexts {
  std::array<std::optional<std::string>, 6> named;  // by QuantityName
  std::vector<std::string> positional;
  std::optional<std::string> motor;   // FILE.eng or FILE.eng:NAME
  std::optional<std::string> rocket;  // grams
};

// Where the texts come from, for the messages: options and values, or columns.
enum class QuantitySource { command_line, batch_row };

// A quantity that a study sets itself (a varied one, fit-drag's drag): it is
// not given, and `by` says who sets it ("--vary thrust varies").
struct StudiedQuantity {
  QuantityName name;
  std::string by;
};

// Reads the quantities: explicit values win over a motor file's, and with a
// motor the full and empty masses follow from the rocket's mass. The values
// in order are all six, or the quantities neither studied nor given by the
// motor. A missing, unreadable or doubly given value is a usage error; a
// motor file that cannot be read is an input error. Studied quantities stay
// 0 (for the rocket: unset).
// Nothing is thrown: what is wrong comes back as the Read's problem. An
// `optional` quantity may be left out (its value then 0), by name or from
// the values in order.
Read<Quantities> read_quantities(const QuantityTexts& texts, QuantitySource source,
                                 const std::vector<StudiedQuantity>& studied = {},
                                 const std::vector<QuantityName>& optional = {});

// Hints for quantities that look given in other units: a mass below a gram
// (kilograms?), a diameter below a millimetre (metres?). None for others.
std::vector<std::string> unit_hints(const Quantities& quantities);

}  // namespace volo::vsim
