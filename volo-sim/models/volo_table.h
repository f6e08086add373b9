// volo's flight table as text: the header line and the rows in 14-column
// print zones of an 80-column line, each number as volo writes it, lines
// ended by LF.
#pragma once

#include <string>

#include "volo-sim/models/volo_flight.h"

namespace volo::vsim {

void append_table_header(std::string& out);
// A row whose values do not all fit shows the columns before the first one
// that does not, as volo's run does before it stops, and ends its line
// (nothing when not even the first fits).
void append_table_row(std::string& out, const FlightRow& row);

}  // namespace volo::vsim
