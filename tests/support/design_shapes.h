// The outside of the README's small 3-fin rocket (docs/small-3fin.toml) as
// the aerodynamics takes it, written by hand: a 10 cm tangent ogive (smooth
// finish) and a 30 cm tube of 24.8 mm (painted), three rounded balsa fins of
// 5 cm root, 2.5 cm tip and 4 cm span at the tube's bottom, a 40 mm lug of
// 3.5 mm radius in the tube's middle. For the tests and the benchmarks.
#pragma once

#include "design/aerodynamics.h"

namespace volo::testing {

inline design::RocketShape small_three_fin_shape() {
  using namespace volo::design;
  const double r = 0.0124;
  RocketShape s;
  s.reference_radius_m = r;
  s.body.push_back({0, {Shape::ogive, 1, 0.1, 0, r}, roughness_m(Finish::smooth), {}});
  s.body.push_back({0.1, {Shape::conical, 0, 0.3, r, r}, roughness_m(Finish::normal), {}});
  FinSet fins;
  fins.count = 3;
  fins.position_m = 0.35;
  fins.body_radius_m = r;
  fins.planform = trapezoid_planform(0.05, 0.025, 0.04, 0.025);
  fins.thickness_m = 0.0024;
  fins.section = CrossSection::rounded;
  fins.roughness_m = roughness_m(Finish::normal);
  s.fins.push_back(fins);
  s.guides.push_back(launch_lug(0.23, 0.04, 0.0035, 0.003, 1));
  return s;
}

}  // namespace volo::testing
