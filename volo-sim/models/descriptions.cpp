/*
 * Builds the wording for a model's fields, inputs and studied variables, and looks up inputs and
 * summary fields by name. Field and variable labels share one helper for the bracketed unit,
 * except that a quantity brings its label ready-made. The functions keep no state. Pointers they
 * return lead into the arrays behind the model's spans, so they last only as long as those arrays.
 */
#include "volo-sim/models/descriptions.h"

#include "volo-sim/models/flight_model.h"

namespace volo::vsim {
namespace {

// "burn time (s)": a label and the unit in brackets, when there is one.
std::string with_unit(std::string_view label, Measure measure, std::string_view plain_unit,
                      Units units) {
  const std::string_view unit = unit_symbol(measure, units, plain_unit);
  std::string text(label);
  if (!unit.empty()) text.append(" (").append(unit).append(")");
  return text;
}

}  // namespace

std::string field_label(const FieldInfo& field, Units units) {
  return with_unit(field.label, field.measure, field.unit, units);
}

std::string variable_label(const Variable& variable) {
  // A quantity's own label already holds its unit, as in "burn time (s)", so adding one here would
  // show it twice.
  if (variable.quantity != nullptr) return std::string(variable.quantity->label);
  std::string name(variable.name);
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return with_unit(name, variable.measure, variable.unit, Units::metric);
}

std::string fixed_quantities_text(const Quantities& base,
                                  const std::vector<const Variable*>& varied) {
  const auto is_varied = [&](const QuantityInfo& info) {
    for (const Variable* v : varied) {
      // Compares addresses, not names: a variable must point at the very object that
      // quantity_infos() or rocket_info() refers to, as a copy would count as not varied.
      if (v->quantity == &info) return true;
    }
    return false;
  };
  // With the rocket's mass varied, the masses that follow from it vary too.
  const bool rocket_varied = is_varied(rocket_info());
  std::string text;
  for (const QuantityInfo& info : quantity_infos()) {
    // With the rocket's mass varied, a full mass that follows from it is left out, but one given
    // explicitly stays fixed and is listed.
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

std::string input_name(const InputInfo& input, InputSource source) {
  switch (source) {
    case InputSource::command_line:
      return "--" + std::string(input.option);
    case InputSource::batch_row:
      return "column " + std::string(input.name);
    // A study uses the bare name, returned after the switch.
    case InputSource::study:
      break;
  }
  return std::string(input.name);
}

const InputInfo* find_input(const ModelInfo& model, std::string_view name) {
  for (const InputInfo& input : model.inputs) {
    if (input.name == name) return &input;
  }
  return nullptr;
}

std::optional<std::size_t> summary_field_index(const ModelInfo& model, std::string_view name) {
  for (std::size_t i = 0; i < model.summary_fields.size(); ++i) {
    if (model.summary_fields[i].name == name) return i;
  }
  return std::nullopt;
}

const FieldInfo* find_summary_field(const ModelInfo& model, std::string_view name) {
  const std::optional<std::size_t> i = summary_field_index(model, name);
  return i ? &model.summary_fields[*i] : nullptr;
}

}  // namespace volo::vsim
