// What a flight model says of itself, as data: what it reads (its options,
// batch columns and the variables a study may vary or spread) and what it
// writes (the fields of its rows and its summary, its statuses and
// warnings). The commands, their help and the manual page are made from
// these descriptions, so that every model's inputs and outputs are described
// once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "volo-sim/input/quantities.h"
#include "volo-sim/output/number_format.h"

namespace volo::vsim {

// Where a value must lie: from `low` to `high`, either end left out when it
// is open. `text` says it as the help and the messages do ("from -500 to
// 20000", "above -100").
struct ValueRange {
  double low;
  double high;
  bool low_open = false;
  bool high_open = false;
  std::string_view text;

  constexpr bool holds(double value) const {
    return (low_open ? value > low : value >= low) && (high_open ? value < high : value <= high);
  }
};

// How a study may change an input: vary it (sweep --vary), spread it
// (disperse --spread) by an absolute amount, and by a percentage of its
// value where one means anything (a percentage of a temperature in Celsius
// does not: it is spread in kelvin, by an absolute amount only).
struct Variation {
  bool varied = false;
  bool spread = false;
  bool percent = false;
};

// An input a model reads beyond the six quantities: an option on the
// command line and, under the same name, a batch column, a JSON member of
// the inputs and the NAME of --vary and --spread.
struct InputInfo {
  std::string_view name;            // "site_altitude": the column, member and study name
  std::string_view option;          // "site-altitude": the option --site-altitude; empty: none
  std::string_view value;           // "M": as the help shows the value
  std::string_view help;            // what it gives
  std::string_view what;            // how a message names what was expected
  std::string_view default_text;    // the value without it; empty: none to say
  std::optional<ValueRange> range;  // a number's physical range; none: any (or not a number)
  Measure measure = Measure::plain;
  std::string_view unit;  // of a plain measure: "deg", "hPa"; the others' come with it
  Variation variation;
  bool file = false;  // a path: relative in a batch row to the CSV file's folder
  bool flag = false;  // given or not: an option without a value, a column true or false
  // The quantity it gives in place of the quantities' own (a drag curve the
  // drag): given, that quantity may be left out.
  std::optional<QuantityName> replaces{};
  // It gives every quantity (a design gives the rocket and its motors).
  bool replaces_all = false;

  bool replaces_quantity(QuantityName quantity) const {
    return replaces_all || replaces == quantity;
  }
};

// A field of a flight's rows or summary.
struct FieldInfo {
  std::string_view name;  // "apogee_m": the CSV column and JSON member, metric
  Measure measure = Measure::plain;
  std::string_view unit;         // of a plain measure: "s"; empty: none
  std::string_view label;        // "apogee": short, for a table's column and an axis
  std::string_view description;  // what it is, for the manual
  bool figure = false;           // a number of the flight (sweep and disperse can study it)
  bool in_dispersion = false;    // among a dispersion's statistics
  bool in_sweep = false;         // among a sweep's table's columns
};

// A status or a warning: its word in the output and what it means; a
// status says too whether a flight of it ran (and so has figures).
struct WordInfo {
  std::string_view word;
  std::string_view description;
  bool ran = true;
};

// The label of an axis or a column for a field: "apogee (m)", "thrust/weight".
std::string field_label(const FieldInfo& field, Units units = Units::metric);

// The description of a model as a whole.
struct ModelInfo {
  std::string_view name;     // "volo": --model volo
  std::string_view summary;  // one sentence for --model's help
  std::span<const InputInfo> inputs;
  std::span<const FieldInfo> row_fields;
  std::span<const FieldInfo> summary_fields;
  std::span<const WordInfo> statuses;
  std::span<const WordInfo> warnings;
  std::string_view notes;  // the manual's paragraph on the outputs, if any
};

// The input of this name, if the model reads one.
const InputInfo* find_input(const ModelInfo& model, std::string_view name);
// The summary field of this name, if the model has one.
const FieldInfo* find_summary_field(const ModelInfo& model, std::string_view name);
std::optional<std::size_t> summary_field_index(const ModelInfo& model, std::string_view name);

}  // namespace volo::vsim
