// The flight models, in one place: the descriptions of every model (for the
// command line, the help and the manual page) and the choice of the model a
// command flies. A new model is one more entry here.
#pragma once

#include <span>
#include <string_view>

#include "volo-sim/models/physical_model.h"
#include "volo-sim/models/volo_model.h"

namespace volo::vsim {

// Every model, the default first.
std::span<const ModelInfo* const> model_infos();

// The model named `name` (--model), which the command `run` is called with.
template <class Run>
decltype(auto) with_model(std::string_view name, ArithmeticKind kind, Run&& run) {
  static_assert(FlightModel<VoloModel> && FlightModel<PhysicalModel>);
  if (name == PhysicalModel::description().name) return run(PhysicalModel{});
  return run(VoloModel{kind});
}

}  // namespace volo::vsim
