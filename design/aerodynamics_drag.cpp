/*
 * Computes drag coefficients from closed formulas in Mach number, Reynolds number, angle and
 * geometry, keeping no state between calls. Skin friction is put together from small friction and
 * compressibility functions, joined by the header's inline blend. Launch guides are built first,
 * then yield an area and a coefficient that belong together.
 */
#include "design/aerodynamics_drag.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "physical/constants.h"
#include "physical/elementary.h"

namespace volo::design {
namespace {

using physical::log_fixed;
using physical::pow_fixed;

constexpr double gamma = physical::air_heat_capacity_ratio;

}  // namespace

double unit_reynolds_number(double speed_m_s, const physical::Air& air) {
  return air.density_kg_m3 * speed_m_s / air_viscosity_pa_s(air.temperature_k);
}

double turbulent_friction_coefficient(double re) {
  // d crosses zero near re = 42, where the result blows up; skin_friction_coefficient calls this
  // only from 1e4, where it gives 0.0148 and so meets the laminar floor.
  const double d = 1.50 * log_fixed(re) - 5.6;
  return 1 / (d * d);
}

double roughness_reynolds_limit(double relative_roughness) {
  // An infinite limit makes roughness_share return 0 at any finite re, and keeps zero out of the
  // negative power below.
  if (relative_roughness <= 0) return std::numeric_limits<double>::infinity();
  return 51 * pow_fixed(relative_roughness, -1.039);
}

double roughness_friction_coefficient(double relative_roughness) {
  return 0.032 * pow_fixed(relative_roughness, 0.2);
}

double turbulent_compressibility(double mach) {
  if (mach < 1) return 1 - 0.1 * mach * mach;
  return 1 / pow_fixed(1 + 0.15 * mach * mach, 0.58);
}

double roughness_compressibility(double mach) {
  if (mach < 1) return 1 - 0.1 * mach * mach;
  return 1 / (1 + 0.18 * mach * mach);
}

double skin_friction_coefficient(double re, double relative_roughness, double mach) {
  if (re < laminar_reynolds_limit)
    return laminar_friction_coefficient * turbulent_compressibility(mach);
  const double turbulent = turbulent_friction_coefficient(re) * turbulent_compressibility(mach);
  const double share = roughness_share(re, roughness_reynolds_limit(relative_roughness));
  // Leaves before the roughness powers are worked out, as a smooth surface or a low re has no use
  // for them.
  if (share == 0) return turbulent;
  const double rough =
      roughness_friction_coefficient(relative_roughness) * roughness_compressibility(mach);
  return blended_friction(turbulent, rough, share, mach);
}

double stagnation_pressure_coefficient(double mach) {
  const double m2 = mach * mach;
  // The series gives 1.275 at Mach 1 and the shock formula about 1.276, so the pieces nearly meet.
  // It also keeps mach = 0 away from the division by m2.
  if (mach < 1) return 1 + m2 / 4 + m2 * m2 / 40;
  // p0 / p behind a normal shock, over the dynamic pressure gamma p M^2 / 2.
  const double pitot = pow_fixed((gamma + 1) / 2 * m2, gamma / (gamma - 1)) *
                       pow_fixed((gamma + 1) / (2 * gamma * m2 - (gamma - 1)), 1 / (gamma - 1));
  return (pitot - 1) / (gamma / 2 * m2);
}

double stagnation_drag(double mach) { return 0.85 * stagnation_pressure_coefficient(mach); }

double base_drag_coefficient(double mach) {
  // Both pieces give 0.25 at Mach 1, so there is no jump.
  if (mach < 1) return 0.12 + 0.13 * mach * mach;
  return 0.25 / mach;
}

LaunchGuide launch_lug(double position_m, double length_m, double outer_radius_m,
                       double inner_radius_m, int count) {
  const double face =
      physical::pi * (outer_radius_m * outer_radius_m - inner_radius_m * inner_radius_m);
  return {position_m, length_m, outer_radius_m, inner_radius_m, face, count, 0, {}};
}

LaunchGuide rail_button(double position_m, double outer_diameter_m, double height_m, int count) {
  // Length equals diameter and the bore is 0, so launch_guide_drag's factor is exactly 1 and the
  // area is the face alone.
  return {position_m, outer_diameter_m,           outer_diameter_m / 2, 0, outer_diameter_m * height_m,
          count,      0, {}};
}

namespace {
double length_over_diameter(const LaunchGuide& guide) {
  return guide.length_m / (2 * guide.outer_radius_m);
}
}  // namespace

double launch_guide_area_m2(const LaunchGuide& guide) {
  const double bore = physical::pi * guide.inner_radius_m * guide.inner_radius_m;
  // With length half the diameter, half the bore counts; from one diameter on, none does.
  return guide.face_area_m2 + bore * std::max(1 - length_over_diameter(guide), 0.0);
}

double launch_guide_drag(const LaunchGuide& guide, double mach) {
  return std::max(1.3 - 0.3 * length_over_diameter(guide), 1.0) * stagnation_drag(mach);
}

namespace {

// The axial drag's factor peaks at this angle (17 degrees) at this height.
constexpr double peak_angle_rad = 17 * physical::pi / 180;
constexpr double peak_factor = 1.3;

// 3t^2 - 2t^3: from 0 to 1 with no slope at either end.
double smooth_step(double t) { return t * t * (3 - 2 * t); }

}  // namespace

double axial_drag_factor(double alpha_rad) {
  double a = alpha_rad < 0 ? -alpha_rad : alpha_rad;
  if (a > physical::pi) a = 2 * physical::pi - a;  // the same direction, turned once round
  double sign = 1;
  // Folds the rear half onto the front: 163 degrees becomes 17 with sign -1, giving -1.3. The
  // factor is 0 at 90 degrees, so the change of sign makes no jump.
  if (a > physical::pi / 2) {
    a = physical::pi - a;
    sign = -1;
  }
  if (a <= peak_angle_rad) return sign * (1 + (peak_factor - 1) * smooth_step(a / peak_angle_rad));
  const double t = (a - peak_angle_rad) / (physical::pi / 2 - peak_angle_rad);
  return sign * peak_factor * (1 - smooth_step(t));
}

}  // namespace volo::design
