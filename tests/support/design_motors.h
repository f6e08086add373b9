// Motors as a design's flight takes them from the motor files, made from the
// physical tests' curves: for the tests and the benchmarks.
#pragma once

#include "design/model.h"
#include "tests/support/physical_rockets.h"

namespace volo::testing {

// The records of a motor file: its sizes, masses and thrust curve.
inline design::Motor design_motor(const std::string& designation, double diameter_m,
                                  double length_m, double loaded_kg, double propellant_kg,
                                  const physical::ThrustCurve& curve) {
  design::Motor motor;
  motor.manufacturer = "Test";
  motor.designation = designation;
  motor.diameter_m = diameter_m;
  motor.length_m = length_m;
  motor.loaded_mass_kg = loaded_kg;
  motor.propellant_mass_kg = propellant_kg;
  motor.burn_time_s = curve.burn_time_s();
  for (const physical::CurvePoint& p : curve.points()) {
    motor.thrust_curve.push_back({p.time_s, p.thrust_n});
  }
  return motor;
}

// An 18 mm by 70 mm motor on the C6-like curve: 24 g loaded, 12 g of
// propellant.
inline design::Motor c6_like_motor() {
  return design_motor("C6", 0.018, 0.07, 0.024, 0.012, c6_like_curve());
}

}  // namespace volo::testing
