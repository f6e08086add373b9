// Drag-curve files: the drag coefficient against the Mach number, as CSV
// that a spreadsheet or a script writes. The columns mach and cd are found
// by their names in a header line, in any order and case, other columns
// left aside; a file without a header has the Mach number in its first
// column and the drag coefficient in its second. The fields are separated by
// ',' or ';' (found from the first line, as for a batch), and with ';' a
// decimal comma is read as a point. Mach numbers rise from row to row.
#pragma once

#include <string>
#include <vector>

#include "physical/drag_curve.h"

namespace volo::vsim {

// The points of the file at `path`. The file is opened only if it is a
// regular file (a folder, a named pipe or a device is refused unopened) and
// read up to a limit. Anything wrong is a Failure (input_output) naming the
// file, the line and what was expected.
std::vector<physical::MachPoint> read_drag_curve(const std::string& path);

}  // namespace volo::vsim
