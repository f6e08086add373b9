// disperse --model physical: N physical flights with the quantities and the
// physical model's own inputs (wind, angle, temperature and a factor on the
// thrust curve) drawn around the nominal ones, and the statistics of their
// summaries, the landing distance among them. Without --delay every sample
// ejects at the delay recommended for the nominal flight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "volo-sim/input/quantities.h"
#include "volo-sim/models/physical_options.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/pictures/picture_options.h"

namespace volo::vsim {

struct PhysicalDisperseRequest {
  const QuantityTexts& quantities;
  const PhysicalTexts& physical;
  const std::vector<std::string>& spreads;  // NAME=A[%]
  std::uint64_t samples;
  const std::optional<std::string>& seed;
  bool normal;
  unsigned threads;
  OutputFormat format;
  Units units;  // the table's figures; CSV and JSON stay metric
  // --plot: the apogees, and the landing distances beside; --chart: the
  // apogees under the table.
  const PictureOptions& pictures;
  // Empty, or the file of every sample's quantities, physical inputs drawn
  // and summary as CSV, in sample order.
  const std::string& samples_out;
};

// The second picture of a dispersion: FILE-landing.EXT beside FILE.EXT.
std::string landing_picture_path(const std::string& path);

// The names that spread the physical model's own inputs.
bool is_physical_spread(std::string_view name);

void run_physical_disperse(const PhysicalDisperseRequest& request);

}  // namespace volo::vsim
