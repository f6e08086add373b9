// What `volo-sim design` writes of a design: its parts, its length and
// reference diameter, its masses and CGs without motors, loaded and burnt
// out, its CP and stability margins, its drag against Mach and its
// warnings; as tables to read, as CSV (three tables one after another: the
// figures, the parts, the drag) or as one JSON object. And its drag curve in
// the file format that --drag-curve reads.
#pragma once

#include <string>

#include "design/description.h"
#include "design/model.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {

struct DescribedDesign {
  const design::Design* design = nullptr;
  std::string configuration;  // "[C6-5]"; empty: the design has none
  std::string motors;         // the motors flown, when the command line replaced them
  double mach = 0.3;          // of the CP and the margins
  design::Description description;
};

std::string design_description_text(const DescribedDesign& described, OutputFormat format);

// "mach,cd" and a row per Mach number, each the shortest text of its value.
std::string drag_curve_text(const design::Description& description);

}  // namespace volo::vsim
