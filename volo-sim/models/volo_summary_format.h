// A flight's quantities and summary as the fields of a record (the columns
// of a CSV row, the members of a JSON object), and as plain English under a
// table.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volo-sim/models/volo_flight.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {

// The summary's figures, in the order of their columns after error_text.
struct SummaryFigure {
  std::string_view column;
  Measure measure;
  std::optional<Single> (*value)(const VoloSummary&);  // none: the flight lacks it
};
const std::array<SummaryFigure, 11>& summary_figures();

// The quantities: a group "inputs" of burn, full, empty, thrust, diameter,
// drag and motor (in CSV and table their columns). Without quantities (a row
// that could not be read) the group is null and its cells empty.
void add_quantity_fields(Record& record, const Quantities* quantities);

// The summary's fields: status, error_number, error_text, the figures,
// recommended_delay_s, warnings. Without a summary only the status, here
// `status`, has a value.
void add_summary_fields(Record& record, const VoloSummary* summary, std::string_view status = {});

// The names of those fields' columns: burn, ..., motor; status, ..., warnings.
const std::vector<std::string_view>& quantity_columns();
const std::vector<std::string_view>& summary_columns();

// "low_thrust_to_weight;empty_above_full": the warnings' names.
std::string_view warnings_text(const VoloSummary& summary);

// "burn time 1 s, full mass 60 g, ..., drag factor 0.75": in metric units
// as entered, unless `rounded` (a thrust averaged from a motor's curve reads
// "5.177 N"); converted ones always rounded.
std::string quantities_text(const Quantities& quantities, Units units = Units::metric,
                            bool rounded = false);

// One line "Warning: ..." for each warning of the flight.
void append_warnings_text(std::string& out, const Quantities& quantities,
                          const VoloSummary& summary, Units units);

// The quantities and the summary in plain English with units, one item a
// line, the figures rounded for reading.
void append_summary_text(std::string& out, const Quantities& quantities, const VoloSummary& summary,
                         Units units);

}  // namespace volo::vsim
