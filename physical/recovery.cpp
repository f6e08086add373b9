/*
 * Makes parachute release settings, finds one by its trigger, and gives the speed at which a
 * canopy's drag holds up the mass.
 */
#include "physical/recovery.h"

#include <cmath>

#include "physical/constants.h"

namespace volo::physical {

RecoveryDevice opened_at_ejection(const Parachute& parachute) {
  return {parachute, Deploy::ejection, 0, 0, true};
}

RecoveryDevice opened_at_altitude(const Parachute& parachute, double altitude_m) {
  return {parachute, Deploy::altitude, altitude_m, 0, true};
}

// The first match wins; null if none. The pointer is into the caller's vector, so it lasts only
// while that element stays in place.
const RecoveryDevice* find_device(const std::vector<RecoveryDevice>& devices, Deploy deploy) {
  for (const RecoveryDevice& d : devices) {
    if (d.deploy == deploy) return &d;
  }
  return nullptr;
}

double drag_area_m2(const Parachute& parachute) {
  return parachute.cd * (pi * parachute.diameter_m * parachute.diameter_m / 4);
}

double steady_descent_rate_m_s(double mass_kg, double density_kg_m3, double drag_area_m2) {
  // Weight equals drag, m g = rho v^2 A / 2, solved for v: 10 kg at 1.225 kg/m3 under 4 m2 falls
  // at about 6.3 m/s.
  return std::sqrt(2 * mass_kg * standard_gravity_m_s2 / (density_kg_m3 * drag_area_m2));
}

}  // namespace volo::physical
