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
  if (variable.quantity != nullptr) return std::string(variable.quantity->label);
  std::string name(variable.name);
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return with_unit(name, variable.measure, variable.unit, Units::metric);
}

std::string input_name(const InputInfo& input, InputSource source) {
  switch (source) {
    case InputSource::command_line:
      return "--" + std::string(input.option);
    case InputSource::batch_row:
      return "column " + std::string(input.name);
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
