/*
 * Hands out the two models' descriptions as one fixed array, built once.
 */
#include "volo-sim/models/models.h"

namespace volo::vsim {

std::span<const ModelInfo* const> model_infos() {
  static const ModelInfo* const all[] = {&VoloModel::description(), &PhysicalModel::description()};
  return all;
}

}  // namespace volo::vsim
