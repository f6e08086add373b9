// A flight's quantities and summary as the fields of a record (the columns
// of a CSV row, the members of a JSON object), and as plain English under a
// table.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "volo-sim/models/descriptions.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {

// The summary's fields in the order of their columns: status, error_number,
// error_text, the figures, recommended_delay_s, warnings.
std::span<const FieldInfo> volo_summary_fields();
// The value of the figure at `field` in that order; none for a field that is
// no figure and for a flight without it (an error has no figures).
std::optional<double> volo_figure(const VoloSummary& summary, std::size_t field);

// The quantities: a group "inputs" of burn, full, empty, thrust, diameter,
// drag and motor (in CSV and table their columns). Without quantities (a row
// that could not be read) the group is null and its cells empty.
void add_quantity_fields(Record& record, const Quantities* quantities);

// The summary's fields: status, error_number, error_text, the figures,
// recommended_delay_s, warnings. Without a summary only the status, here
// `status`, has a value.
void add_summary_fields(Record& record, const VoloSummary* summary, std::string_view status = {});

// "low_thrust_to_weight;empty_above_full": the warnings' names.
std::string_view warnings_text(const VoloSummary& summary);

// "burn time 1 s, full mass 60 g, ..., drag factor 0.75": in metric units
// as entered, unless `rounded`; what follows from a motor file (the thrust
// averaged from its curve, "5.177 N", and masses summed with its own) and
// converted figures always rounded. In imperial units the masses are
// in ounces, and with `imperial_sizes` the diameter in inches and the thrust
// in pounds-force too (the volo model keeps the dialogue's units for them).
std::string quantities_text(const Quantities& quantities, Units units = Units::metric,
                            bool rounded = false, bool imperial_sizes = false);

// The quantities' cells of a batch row that could not be read, as the row
// has them: the group "inputs" with texts (null where the row has none).
using CellTexts = std::function<const std::string*(std::string_view column)>;
void add_quantity_texts(Record& record, const CellTexts& cells);

// One line "Warning: ..." for each warning of the flight.
void append_warnings_text(std::string& out, const Quantities& quantities,
                          const VoloSummary& summary, Units units);

// The quantities and the summary in plain English with units, one item a
// line, the figures rounded for reading.
void append_summary_text(std::string& out, const Quantities& quantities, const VoloSummary& summary,
                         Units units);

}  // namespace volo::vsim
