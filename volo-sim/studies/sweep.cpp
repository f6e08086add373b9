/*
 * Settles which variables a study works on and words the usage errors for a wrong choice.
 * study_variable turns a name into its entry in the model's list; pointers to such entries then go
 * to check_not_given, which refuses an option for a quantity the study sets, and to
 * studied_quantities, which lists the quantities the nominal flight leaves to the study.
 */
#include "volo-sim/studies/sweep.h"

#include "volo-sim/output/number_format.h"

namespace volo::vsim {

// The reference points into `variables`, and sweep_setup keeps and compares its address, so the
// list must outlive the study.
const Variable& study_variable(std::span<const Variable> variables, std::string_view name,
                               bool spread) {
  std::string names;
  for (const Variable& v : variables) {
    if (!(spread ? v.variation.spread : v.variation.varied)) continue;
    if (v.name == name) return v;
    names += (names.empty() ? "" : ", ") + std::string(v.name);
    if (v.quantity == &rocket_info()) names += " (with a motor file)";
  }
  // Only the last comma is replaced: "a, b, c" becomes "a, b or c", while a single name has no
  // comma and stays as it is.
  const std::size_t comma = names.rfind(", ");
  if (comma != std::string::npos) names.replace(comma, 2, " or ");
  std::string message = "'";
  message += name;
  message += "' cannot be ";
  message += spread ? "spread" : "varied";
  fail_usage(message + "; expected " + names);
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
