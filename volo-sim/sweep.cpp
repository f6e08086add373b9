/*
 * Numbers the flights of a sweep from 0 to sweep_size - 1, turns such a number into the quantities
 * of its flight, and puts the quantities held fixed into words for headings.
 */
#include "volo-sim/sweep.h"

#include "volo-sim/number_format.h"

namespace volo::vsim {

std::uint64_t sweep_size(const SweepSetup& setup) {
  std::uint64_t size = 1;
  for (const VariedQuantity& v : setup.varied) size *= v.values.size();
  return size;
}

Quantities sweep_point(const SweepSetup& setup, std::uint64_t index) {
  Quantities q = setup.base;
  // Reads index as a mixed-radix number whose lowest digit is the last varied quantity, which so
  // changes fastest. With counts 2 and 3, index 5 takes value 5 % 3 = 2 of the second and value 5
  // / 3 = 1 of the first.
  for (auto v = setup.varied.rbegin(); v != setup.varied.rend(); ++v) {
    const std::uint64_t count = v->values.size();
    q.entered.*(v->quantity->field) = v->values[static_cast<std::size_t>(index % count)].value;
    index /= count;
  }
  return q;
}

std::string fixed_quantities_text(const SweepSetup& setup) {
  std::string text;
  for (const QuantityInfo& info : quantity_infos()) {
    bool varied = false;
    // Compared by address, so a varied quantity has to point at the entry in quantity_infos()
    // itself, not at a copy.
    for (const VariedQuantity& v : setup.varied) varied = varied || v.quantity == &info;
    if (varied) continue;
    if (!text.empty()) text += ", ";
    text.append(info.key).append(" ").append(number_string(setup.base.entered.*info.field));
    if (!info.unit.empty()) text.append(" ").append(info.unit);
  }
  if (!setup.base.motor_name.empty()) {
    text.append(" (motor ").append(setup.base.motor_name).append(")");
  }
  return text;
}

}  // namespace volo::vsim
