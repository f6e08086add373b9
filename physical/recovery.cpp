#include "physical/recovery.h"

#include "physical/constants.h"

namespace volo::physical {

RecoveryDevice opened_at_ejection(const Parachute& parachute) {
  return {parachute, Deploy::ejection, 0};
}

RecoveryDevice opened_at_altitude(const Parachute& parachute, double altitude_m) {
  return {parachute, Deploy::altitude, altitude_m};
}

const RecoveryDevice* find_device(const std::vector<RecoveryDevice>& devices, Deploy deploy) {
  for (const RecoveryDevice& d : devices) {
    if (d.deploy == deploy) return &d;
  }
  return nullptr;
}

double drag_area_m2(const Parachute& parachute) {
  return parachute.cd * (pi * parachute.diameter_m * parachute.diameter_m / 4);
}

}  // namespace volo::physical
