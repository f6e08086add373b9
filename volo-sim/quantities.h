// The six quantities of a flight on the command line or in a batch row: by
// name or in the dialogue's order, each text read as the dialogue reads an
// entry, or burn time, thrust and masses from a motor file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/flight_model.h"
#include "volo-sim/summary.h"

namespace CLI {
class App;
}

namespace volo::vsim {

enum class QuantityName { burn, full, empty, thrust, diameter, drag };

struct QuantityInfo {
  QuantityName name;
  std::string_view key;          // "burn": the option --burn and the column burn
  std::string_view placeholder;  // "S", as the help shows the option's value
  std::string_view unit;         // "s"
  std::string_view description;  // "burn time in seconds"
  Single FlightParameters::*field;
};

// In the dialogue's order.
const std::array<QuantityInfo, 6>& quantity_infos();
const QuantityInfo& quantity_info(QuantityName name);
// The quantity with this key, if any.
const QuantityInfo* find_quantity(std::string_view key);

// The value of an entry text as the dialogue stores it, or why the dialogue
// would ask for it again. A text of blanks only is missing, not zero.
struct EntryReading {
  std::optional<Single> value;
  std::string problem;  // when there is no value: "is not a number", ...
};
EntryReading read_entry(std::string_view text);

// What the command line gave for the quantities.
struct QuantityTexts {
  std::array<std::optional<std::string>, 6> named;  // by QuantityName
  std::vector<std::string> positional;
  std::optional<std::string> motor;   // FILE.eng or FILE.eng:NAME
  std::optional<std::string> rocket;  // grams
};

// Adds --burn ... --drag, the positional values, --motor and --rocket.
void add_quantity_options(CLI::App& command, QuantityTexts& texts);

// Settles the quantities: explicit values win over a motor file's. A
// missing or unreadable value is a usage error; a motor file that cannot be
// read is an input error. Quantities in `optional_names` may stay unset
// (they are then 0 and listed in `unset`); the positional values are then
// all six or the others, in the dialogue's order.
struct ResolvedQuantities {
  Quantities quantities;
  std::vector<QuantityName> unset;
};
// Burn time, average thrust and the masses from the motor `reference`
// (FILE.eng[:NAME]) for the quantities not `known` yet, which become known;
// the masses need the rocket's mass without a motor (`rocket`, an entry
// text). `rocket_source` names where that comes from in an error, and
// `no_rocket` is the error without one.
void apply_motor(std::string_view reference, const std::optional<std::string>& rocket,
                 std::string_view rocket_source, std::string_view no_rocket,
                 std::array<bool, 6>& known, Quantities& quantities);

ResolvedQuantities resolve_quantities(const QuantityTexts& texts,
                                      std::initializer_list<QuantityName> optional_names = {});

}  // namespace volo::vsim
