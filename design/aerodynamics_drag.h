// The drag terms that belong to no one shape: the air's viscosity and the
// Reynolds number, skin friction, the stagnation pressure, the base, launch
// guides, and the growth of the axial drag with the angle of attack. Each
// coefficient is referred to the area named with it.
#pragma once

#include <optional>

#include "physical/atmosphere.h"

namespace volo::design {

// The dynamic viscosity of air by Sutherland's law (physical/atmosphere.h),
// and the Reynolds number per metre of length, v / nu = rho v / mu.
using physical::air_viscosity_pa_s;
double unit_reynolds_number(double speed_m_s, const physical::Air& air);

// The skin-friction coefficient of a surface at the Reynolds number `re`
// (of the rocket's length) and Mach number, with a roughness height of
// `relative_roughness` (sand grain height over the rocket's length):
// - below Re 1e4, the laminar floor 1.48e-2;
// - turbulent: 1 / (1.50 ln Re - 5.6)^2;
// - above Re_crit = 51 (e/L)^-1.039, limited by the roughness: 0.032 (e/L)^0.2;
//   the two are joined by a smooth step from Re_crit / 2 to 1.5 Re_crit
//   (in Re, half way at Re_crit, flat to its second derivative at both
//   ends) instead of the method's jump of some 8%, which would have a
//   flight's steps shrink wherever its speed crosses it (a step flat to the
//   first derivative alone still costs a small rocket's climb a fifth more
//   steps);
// - compressible, below Mach 1: times 1 - 0.1 M^2; from Mach 1, the
//   turbulent value over (1 + 0.15 M^2)^0.58 and the roughness-limited one
//   over 1 + 0.18 M^2, never below the turbulent one.
double skin_friction_coefficient(double re, double relative_roughness, double mach);

// Its parts, for the fast path's tables: the incompressible turbulent value,
// the critical Reynolds number and the roughness-limited value.
inline constexpr double laminar_reynolds_limit = 1e4;
inline constexpr double laminar_friction_coefficient = 1.48e-2;
double turbulent_friction_coefficient(double re);
double roughness_reynolds_limit(double relative_roughness);  // +infinity for a mirror
double roughness_friction_coefficient(double relative_roughness);
// The compressibility's factors on the turbulent (and laminar) value and on
// the roughness-limited one.
double turbulent_compressibility(double mach);
double roughness_compressibility(double mach);
// The roughness-limited value's share at `re` (0 to 1), and the friction
// from the compressible turbulent and roughness-limited values and it.
// (Inline: the fast path of a flight calls them at every evaluation.)
inline constexpr double roughness_blend_width = 0.5;  // of Re_crit, either side
inline double roughness_share(double re, double critical_re) {
  const double low = critical_re * (1 - roughness_blend_width);
  if (re <= low) return 0;
  const double high = critical_re * (1 + roughness_blend_width);
  if (re >= high) return 1;
  const double t = (re - low) / (high - low);
  return t * t * t * (10 + t * (6 * t - 15));
}
inline double blended_friction(double turbulent, double rough, double share, double mach) {
  if (share == 0) return turbulent;
  const double limit = mach < 1 ? rough : (rough > turbulent ? rough : turbulent);
  return turbulent + share * (limit - turbulent);
}

// The pressure rise where the air is brought to rest, over the dynamic
// pressure: below Mach 1 the isentropic series 1 + M^2/4 + M^4/40, from
// Mach 1 behind a normal shock (Rayleigh's pitot formula), gamma = 1.4.
double stagnation_pressure_coefficient(double mach);
// The drag of a flat face square to the flow: 0.85 of it (Hoerner).
double stagnation_drag(double mach);

// The drag of a blunt base: 0.12 + 0.13 M^2 below Mach 1, 0.25 / M above
// (Fleeman), referred to the base's area.
double base_drag_coefficient(double mach);

// A launch lug (a tube along the body) or a rail button. The air meets its
// face: the solid ring, and of the bore the part a short tube does not let
// through, pi r_out^2 - pi r_in^2 max(1 - l/d, 0); its drag coefficient is
// max(1.3 - 0.3 l/d, 1) times the stagnation drag, with l its length along
// the flow and d its outer diameter. A rail button is a solid stub whose
// face is its diameter times its height and whose length is its diameter.
struct LaunchGuide {
  double position_m = 0;  // its front, from the nose tip
  double length_m = 0;    // along the flow
  double outer_radius_m = 0;
  double inner_radius_m = 0;  // the bore; 0 for a button
  double face_area_m2 = 0;    // the solid face: pi (r_out^2 - r_in^2) for a lug
  int count = 1;
  double separation_m = 0;  // between the fronts of one and the next, backwards
  std::optional<double> cd_override;  // for all of them; see BodyComponent in aerodynamics.h
};
LaunchGuide launch_lug(double position_m, double length_m, double outer_radius_m,
                       double inner_radius_m, int count);
LaunchGuide rail_button(double position_m, double outer_diameter_m, double height_m, int count);
double launch_guide_area_m2(const LaunchGuide& guide);            // what the air meets, one guide
double launch_guide_drag(const LaunchGuide& guide, double mach);  // referred to that area

// The axial force coefficient at an angle of attack over the one at zero.
// The measured rise to 1.3 times at 17 degrees and fall to nothing at 90
// degrees, drawn as two cubics flat at their ends; odd about 90 degrees, so
// that a rocket flying backwards is pushed forwards.
double axial_drag_factor(double alpha_rad);

}  // namespace volo::design
