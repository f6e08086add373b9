#include "volo-sim/studies/sweep.h"

#include "volo-sim/output/number_format.h"

namespace volo::vsim {

const Variable& study_variable(std::span<const Variable> variables, std::string_view name,
                               bool spread) {
  std::string names;
  for (const Variable& v : variables) {
    if (!(spread ? v.variation.spread : v.variation.varied)) continue;
    if (v.name == name) return v;
    names += (names.empty() ? "" : ", ") + std::string(v.name);
    if (v.quantity == &rocket_info()) names += " (with a motor file)";
  }
  const std::size_t comma = names.rfind(", ");
  if (comma != std::string::npos) names.replace(comma, 2, " or ");
  std::string message = "'";
  message += name;
  message += "' cannot be ";
  message += spread ? "spread" : "varied";
  fail_usage(message + "; expected " + names);
}

std::string fixed_quantities_text(const Quantities& base,
                                  const std::vector<const Variable*>& varied) {
  const auto is_varied = [&](const QuantityInfo& info) {
    for (const Variable* v : varied) {
      if (v->quantity == &info) return true;
    }
    return false;
  };
  // With the rocket's mass varied, the masses that follow from it vary too.
  const bool rocket_varied = is_varied(rocket_info());
  std::string text;
  for (const QuantityInfo& info : quantity_infos()) {
    if (is_varied(info) ||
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

std::vector<StudiedQuantity> studied_quantities(const std::vector<const Variable*>& variables,
                                                std::string_view by) {
  std::vector<StudiedQuantity> studied;
  for (const Variable* v : variables) {
    if (v->quantity == nullptr) continue;
    const std::string verb = by == "--vary" ? " varies" : " spreads";
    studied.push_back({v->quantity->name, std::string(by) + " " + std::string(v->name) + verb});
  }
  return studied;
}

void check_not_given(const std::vector<const Variable*>& variables, const OptionTexts& options,
                     std::string_view by) {
  for (const Variable* v : variables) {
    if (v->input == nullptr || options.find(v->input->name) == nullptr) continue;
    fail_usage("--" + std::string(v->input->option) + " gives " + std::string(v->input->what) +
               ", which " + std::string(by) + " " + std::string(v->name) + " sets; leave out --" +
               std::string(v->input->option));
  }
}

}  // namespace volo::vsim
