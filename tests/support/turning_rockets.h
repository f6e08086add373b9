// Turning rockets for the physical model's tests and benchmarks: a synthetic
// airframe whose every term is a closed form (a constant normal-force slope
// acting at a fixed CP, a damping linear in the pitch rate, the axial drag
// falling as cos alpha), its masses those of a tube and one motor burning in
// proportion to its impulse.
#pragma once

#include <memory>

#include "physical/airframe.h"
#include "physical/elementary.h"
#include "physical/flight.h"
#include "physical/turning.h"
#include "tests/support/physical_rockets.h"

namespace volo::testing {

// m, m x and m x^2 + its own inertia of a uniform rod from `fore_m` to
// `aft_m`: m (a^2 + a b + b^2) / 3 for its second moment.
inline physical::MassMoments rod(double mass_kg, double fore_m, double aft_m) {
  return {mass_kg, mass_kg * (fore_m + aft_m) / 2,
          mass_kg * (fore_m * fore_m + fore_m * aft_m + aft_m * aft_m) / 3};
}

struct SyntheticAirframe final : physical::Airframe {
  physical::ThrustCurve curve;
  physical::MassMoments loaded, burnt;
  double cn_alpha = 12;  // per radian, on the reference area
  double cp_m = 0.40;
  // The damping moment is -(rho / 2) v w times this: the sum of CNα (x -
  // x_cg)^2 A_ref over the lifting parts, in m^4.
  double damping_m4 = 0;
  double nozzle = 0.5;
  physical::RailGuides guides{0.5, 0.5};

  physical::BodyMass mass(int segment, double t) const override {
    return physical::burning_body_mass(curve, loaded, burnt, segment, t);
  }
  physical::NormalForceAt normal_force(double, double, double sin_alpha) const override {
    return {cn_alpha * sin_alpha, cp_m};
  }
  double axial_drag_factor(double alpha_rad) const override {
    return physical::sin_cos(alpha_rad).cos;
  }
  double damping_moment_n_m(double rate, double airspeed, double density, double,
                            double) const override {
    return -0.5 * density * airspeed * rate * damping_m4;
  }
  double nozzle_m() const override { return nozzle; }
  physical::RailGuides rail_guides() const override { return guides; }
};

// A tube of `tube_kg` from the nose to `length_m` on the motor whose masses
// loaded and burnt out fill its last part, from `motor_fore_m` to the end.
inline std::shared_ptr<SyntheticAirframe> tube_with_motor(physical::ThrustCurve curve,
                                                          double tube_kg, double length_m,
                                                          double motor_fore_m,
                                                          double loaded_motor_kg,
                                                          double burnt_motor_kg) {
  auto a = std::make_shared<SyntheticAirframe>();
  a->curve = std::move(curve);
  a->loaded = rod(tube_kg, 0, length_m);
  a->loaded += rod(loaded_motor_kg, motor_fore_m, length_m);
  a->burnt = rod(tube_kg, 0, length_m);
  a->burnt += rod(burnt_motor_kg, motor_fore_m, length_m);
  return a;
}

// c6_rocket() as a rigid body: a 45 g tube 0.5 m long and the motor in its
// last 7 cm, 24 g loaded and 12 g burnt out; the CP 3 calibers behind the
// loaded CG (0.325 m), the fins' damping, the guide at the aft end.
inline std::shared_ptr<SyntheticAirframe> c6_airframe() {
  auto a = tube_with_motor(c6_like_curve(), 0.045, 0.5, 0.43, 0.024, 0.012);
  a->damping_m4 = 8e-5;
  return a;
}

// k1000t_rocket() as a rigid body: a 1.5 kg tube 1.3 m long and the motor in
// its last 0.4 m, 1.7 kg loaded and 0.75 kg burnt out (the loaded CG 0.89 m
// from the nose); the CP 3 calibers behind it (1.05 m), the fins' damping
// (CN alpha 10 at 0.4 m behind the CG on the reference area), the guide at
// the aft end.
inline std::shared_ptr<SyntheticAirframe> k1000t_airframe() {
  auto a = tube_with_motor(k1000t_like_curve(), 1.5, 1.3, 0.9, 1.7, 0.75);
  a->cp_m = 1.05;
  a->damping_m4 = 3.7e-3;
  a->guides = {1.3, 1.3};
  return a;
}

inline physical::FlightSetup turning_c6_rocket(
    std::shared_ptr<const physical::Airframe> airframe = c6_airframe()) {
  physical::FlightSetup s = c6_rocket();
  s.airframe = std::move(airframe);
  return s;
}

inline physical::FlightSetup turning_k1000t_rocket() {
  physical::FlightSetup s = k1000t_rocket();
  s.airframe = k1000t_airframe();
  return s;
}

}  // namespace volo::testing
