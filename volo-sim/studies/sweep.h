// A sweep: a flight for every value of one varied quantity, or for every pair
// of values of two, the first varied quantity outermost.
#pragma once

#include <cstdint>
#include <vector>

#include "volo-sim/models/volo_flight.h"
#include "volo-sim/studies/ranges.h"

namespace volo::vsim {

struct SweepSetup {
  Quantities base;                     // the quantities that are not varied
  std::vector<VariedQuantity> varied;  // one or two
};

// Flights in the sweep: the product of the numbers of values.
std::uint64_t sweep_size(const SweepSetup& setup);

// The quantities of flight `index` (0 to sweep_size - 1): the outer value
// index / inner count, the inner value index % inner count.
Quantities sweep_point(const SweepSetup& setup, std::uint64_t index);

// The text of the quantities that are not varied: "burn 1 s, full 60 g, ...".
std::string fixed_quantities_text(const SweepSetup& setup);

}  // namespace volo::vsim
