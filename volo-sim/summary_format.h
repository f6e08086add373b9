// A flight's quantities and summary in the three formats, one record each:
// the columns of a CSV row, the members of a JSON object, or the lines of
// plain English under a table.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "volo-sim/summary.h"

namespace volo::vsim {

// The summary's figures, in the order of the columns after error_text.
struct SummaryFigure {
  std::string_view column;
  Single FlightSummary::*field;
};
const std::array<SummaryFigure, 9>& summary_figures();

// The quantities' columns: burn, full, empty, thrust, diameter, drag, motor.
const std::vector<std::string_view>& quantity_columns();
// The summary's columns: status, error_number, error_text, apogee_m, ...,
// recommended_delay_s, warnings.
const std::vector<std::string_view>& summary_columns();

// The names in `names`, separated by commas (no line end).
void append_csv_header(std::string& out, const std::vector<std::string_view>& names);

// The values for quantity_columns() and summary_columns(), each preceded by
// a comma when `leading_comma` (the first without one otherwise). A figure a
// flight does not have is an empty field.
void append_quantities_csv(std::string& out, const Quantities& quantities, bool leading_comma);
void append_summary_csv(std::string& out, const FlightSummary& summary, bool leading_comma);
// Empty fields for a row with no flight, its status given.
void append_no_summary_csv(std::string& out, std::string_view status, bool leading_comma);

// "inputs": {...} and the summary's members, each preceded by a comma when
// `leading_comma`; a figure a flight does not have is null.
void append_quantities_json(std::string& out, const Quantities& quantities, bool leading_comma);
void append_summary_json(std::string& out, const FlightSummary& summary, bool leading_comma);
// Every summary member null but the status, for a row with no flight.
void append_no_summary_json(std::string& out, std::string_view status, bool leading_comma);

// The warnings' names: "low_thrust_to_weight", "empty_above_full".
std::vector<std::string_view> warning_names(const FlightSummary& summary);

// "burn time 1 s, full mass 60 g, ..., drag factor 0.75".
std::string quantities_text(const Quantities& quantities);

// The quantities and the summary in plain English with units, one item a line.
void append_summary_text(std::string& out, const Quantities& quantities,
                         const FlightSummary& summary);

}  // namespace volo::vsim
