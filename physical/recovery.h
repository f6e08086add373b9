// The recovery devices: parachutes, each opened by its own rule, in the order
// they are listed. Once open a device stays open; the rocket's body drag then
// gives way to the devices' drag, the sum of their drag areas.
#pragma once

#include <vector>

namespace volo::physical {

struct Parachute {
  double diameter_m = 0;
  double cd = 0.8;
};

// What opens a device.
enum class Deploy {
  ejection,  // the motor's ejection charge
  altitude,  // once the rocket, past its apogee, is down to the device's altitude
  apogee,    // the apogee, whatever the motor's charge
  never,     // carried, never opened
};

struct RecoveryDevice {
  Parachute parachute;
  Deploy deploy = Deploy::ejection;
  double altitude_m = 0;  // above the ground, for Deploy::altitude
  // After its event, it opens this much later.
  double delay_s = 0;
  // By altitude: only once the motor's charge has fired, as a main that the
  // ejection frees opens; false: on the way down whatever the charge, as one
  // an altimeter's own charge opens.
  bool after_ejection = true;
};

RecoveryDevice opened_at_ejection(const Parachute& parachute);
RecoveryDevice opened_at_altitude(const Parachute& parachute, double altitude_m);

// The first device of the list opened by `deploy`, or null.
const RecoveryDevice* find_device(const std::vector<RecoveryDevice>& devices, Deploy deploy);

// Cd times the canopy's area, pi d^2 / 4.
double drag_area_m2(const Parachute& parachute);

// The speed of a steady descent, where the drag of the devices open (their
// drag area summed) balances the weight: sqrt(2 m g / (rho Cd A)).
double steady_descent_rate_m_s(double mass_kg, double density_kg_m3, double drag_area_m2);

}  // namespace volo::physical
