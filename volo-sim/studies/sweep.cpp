#include "volo-sim/studies/sweep.h"

#include "volo-sim/output/number_format.h"

namespace volo::vsim {

std::uint64_t sweep_size(const SweepSetup& setup) {
  std::uint64_t size = 1;
  for (const VariedQuantity& v : setup.varied) size *= v.values.size();
  return size;
}

Quantities sweep_point(const SweepSetup& setup, std::uint64_t index) {
  Quantities q = setup.base;
  for (auto v = setup.varied.rbegin(); v != setup.varied.rend(); ++v) {
    const std::uint64_t count = v->values.size();
    // The set-up checked that every value's masses fit.
    set_quantity(q, *v->quantity, v->values[static_cast<std::size_t>(index % count)].value);
    index /= count;
  }
  return q;
}

std::string fixed_quantities_text(const SweepSetup& setup) {
  const auto varied = [&](const QuantityInfo& info) {
    for (const VariedQuantity& v : setup.varied) {
      if (v.quantity == &info) return true;
    }
    return false;
  };
  // With the rocket's mass varied, the masses that follow from it vary too.
  const bool rocket_varied = varied(rocket_info());
  const Quantities& base = setup.base;
  std::string text;
  for (const QuantityInfo& info : quantity_infos()) {
    if (varied(info) ||
        (rocket_varied && ((info.name == QuantityName::full && base.full_follows) ||
                           (info.name == QuantityName::empty && base.empty_follows)))) {
      continue;
    }
    if (!text.empty()) text += ", ";
    text.append(info.key).append(" ").append(number_string(base.entered.*info.field));
    if (!info.unit.empty()) text.append(" ").append(info.unit);
  }
  if (base.rocket_g && !rocket_varied) {
    text.append(", rocket ").append(number_string(*base.rocket_g)).append(" g");
  }
  if (!base.motor_name.empty()) text.append(" (motor ").append(base.motor_name).append(")");
  return text;
}

}  // namespace volo::vsim
