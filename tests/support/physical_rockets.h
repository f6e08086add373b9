// Rockets for the physical model's tests and benchmarks, with thrust curves
// made up for them in the shapes of two common motors: a small black-powder
// motor with its spike at ignition and a long flat sustain, and a large
// composite motor burning nearly level for over two seconds.
#pragma once

#include "physical/flight.h"

namespace volo::testing {

// 10 N s over 1.86 s, 24 g loaded of which 12 g propellant; delays 3, 5, 7 s.
inline physical::ThrustCurve c6_like_curve() {
  return physical::ThrustCurve::from_points({
      {0.03, 1.0},
      {0.10, 5.5},
      {0.18, 12.0},
      {0.23, 14.1},
      {0.28, 11.2},
      {0.35, 7.0},
      {0.45, 5.4},
      {0.60, 4.8},
      {0.90, 4.6},
      {1.20, 4.5},
      {1.50, 4.5},
      {1.70, 4.3},
      {1.80, 2.0},
      {1.86, 0.0},
  });
}

// About 2300 N s over 2.42 s, 1.7 kg loaded of which 0.95 kg propellant.
inline physical::ThrustCurve k1000t_like_curve() {
  return physical::ThrustCurve::from_points({
      {0.02, 900},
      {0.10, 1150},
      {0.30, 1180},
      {0.80, 1120},
      {1.30, 1060},
      {1.80, 980},
      {2.10, 900},
      {2.25, 600},
      {2.35, 200},
      {2.42, 0},
  });
}

// A 45 g, 25 mm rocket on the C6-like motor, a 300 mm parachute, 5 s delay.
inline physical::FlightSetup c6_rocket() {
  physical::FlightSetup s;
  s.thrust = c6_like_curve();
  s.full_mass_kg = 0.045 + 0.024;
  s.empty_mass_kg = s.full_mass_kg - 0.012;
  s.diameter_m = 0.025;
  s.drag = physical::DragCoefficient(0.75);
  s.delay_s = 5;
  s.recovery = {physical::opened_at_ejection({0.300, 0.8})};
  return s;
}

// A 1.5 kg, 54 mm rocket on the K1000T-like motor, its drag rising through
// Mach 1: a 450 mm drogue at the apogee, a 1.2 m main at 150 m.
inline physical::FlightSetup k1000t_rocket() {
  physical::FlightSetup s;
  s.thrust = k1000t_like_curve();
  s.full_mass_kg = 1.5 + 1.7;
  s.empty_mass_kg = s.full_mass_kg - 0.95;
  s.diameter_m = 0.054;
  s.drag = physical::DragCoefficient(std::vector<physical::MachPoint>{
      {0.3, 0.45}, {0.8, 0.48}, {1.05, 0.78}, {1.3, 0.68}, {2.0, 0.52}});
  s.recovery = {physical::opened_at_ejection({0.450, 0.8}),
                physical::opened_at_altitude({1.2, 0.8}, 150)};
  return s;
}

}  // namespace volo::testing
