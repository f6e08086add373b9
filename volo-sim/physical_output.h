// The physical model's results in the three formats: the rows of a flight,
// its inputs and its summary, as CSV fields, JSON members or lines of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "physical/flight.h"
#include "volo-sim/output.h"
#include "volo-sim/physical_options.h"
#include "volo-sim/summary.h"

namespace volo::vsim {

// The shortest decimal text that reads back as the same double.
void append_double(std::string& out, double value);

const std::vector<std::string_view>& physical_row_columns();
// The physical inputs' columns (model, rail, ..., interval) and the
// summary's (status, apogee_m, ..., warnings).
const std::vector<std::string_view>& physical_input_columns();
const std::vector<std::string_view>& physical_summary_columns();

// Each value preceded by a comma when `leading_comma` (the first without
// one otherwise); a figure a flight does not have is an empty field (CSV) or
// null (JSON).
void append_physical_inputs_csv(std::string& out, const PhysicalFlightInput& input,
                                bool leading_comma);
void append_physical_summary_csv(std::string& out, const physical::FlightSummary& s,
                                 bool leading_comma);
void append_physical_inputs_json(std::string& out, const PhysicalFlightInput& input,
                                 bool leading_comma);
void append_physical_summary_json(std::string& out, const physical::FlightSummary& s,
                                  bool leading_comma);

// The one figure of a summary named by its column, if the flight has it.
std::optional<double> physical_figure(const physical::FlightSummary& s, std::string_view column);

// fly's whole output: the rows, then the summary.
std::string physical_fly_output(OutputFormat format, const Quantities& quantities,
                                const PhysicalFlightInput& input,
                                const std::vector<physical::Row>& rows,
                                const physical::FlightSummary& summary);

}  // namespace volo::vsim
