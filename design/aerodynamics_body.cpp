#include "design/aerodynamics_body.h"

#include <algorithm>
#include <cmath>

#include "design/aerodynamics_drag.h"
#include "design/cubic.h"
#include "physical/constants.h"
#include "physical/elementary.h"

namespace volo::design {
namespace {

using physical::pi;

// Where the nose's drag stops being subsonic (Hoerner's fit holds below it)
// and where the tangent-cone estimate takes over: from Mach 1.3 the bow
// shock of a pointed nose of up to 25 degrees stands on its tip, and the
// cone's closed form holds to 12%.
constexpr double subsonic_nose_limit = 0.8;
constexpr double supersonic_nose_start = 1.3;
// The step of the central difference for the supersonic drag's slope in Mach.
constexpr double mach_difference = 1e-4;

// A * t^4 / 4 + b t^5 / 5: the integral of (A + b t) t^3.
double quartic_moment(double a, double b, double t) {
  const double t4 = t * t * t * t;
  return a * t4 / 4 + b * t4 * t / 5;
}

}  // namespace

Lift body_potential_lift(const Outline& o, double volume_m3, double reference_area_m2) {
  const double fore = pi * o.fore_radius_m * o.fore_radius_m;
  const double aft = pi * o.aft_radius_m * o.aft_radius_m;
  if (aft == fore) return {0, o.length_m / 2};
  return {2 * (aft - fore) / reference_area_m2, (o.length_m * aft - volume_m3) / (aft - fore)};
}

double body_lift_normal_force(double planform_area_m2, double reference_area_m2, double sin_alpha) {
  const double magnitude = sin_alpha < 0 ? -sin_alpha : sin_alpha;
  return crossflow_drag_coefficient * planform_area_m2 / reference_area_m2 * sin_alpha * magnitude;
}

namespace {

// Rasmussen's cone pressure under a cap (the stagnation pressure, found once
// per Mach number).
double cone_pressure(double half_angle_rad, double mach, double cap) {
  constexpr double g = physical::air_heat_capacity_ratio;
  const double d = half_angle_rad;
  const double k2 = mach * mach * d * d;
  if (k2 == 0) return 0;
  const double rasmussen =
      d * d *
      (1 + ((g + 1) * k2 + 2) / ((g - 1) * k2 + 2) * physical::log_fixed((g + 1) / 2 + 1 / k2));
  return std::min(rasmussen, cap);
}

}  // namespace

double cone_pressure_coefficient(double half_angle_rad, double mach) {
  return cone_pressure(half_angle_rad, mach, stagnation_pressure_coefficient(mach));
}

Frustums::Frustums(const Outline& outline) : length_m_(outline.length_m) {
  if (outline.fore_radius_m == outline.aft_radius_m) {
    radii_ = {outline.fore_radius_m, outline.aft_radius_m};
    return;
  }
  radii_.reserve(profile_segments + 1);
  radii_.push_back(radius_at(outline, 0));
  for_each_frustum(outline, [this](double, double, double, double r1) { radii_.push_back(r1); });
}

NoseDrag::NoseDrag(const Outline& o) {
  added_area_m2_ = pi * (o.aft_radius_m * o.aft_radius_m - o.fore_radius_m * o.fore_radius_m);
  if (added_area_m2_ <= 0) return;
  double rise = 0, run = 1;  // of the last frustum, where the outline meets the body behind
  for_each_frustum(o, [&](double x0, double x1, double r0, double r1) {
    rise = r1 - r0;
    run = x1 - x0;
    if (r1 > r0) facets_.push_back({physical::atan2_fixed(rise, run), pi * (r1 * r1 - r0 * r0)});
  });
  subsonic_ = 0.8 * rise * rise / (rise * rise + run * run);
  supersonic_ = tangent_cone(supersonic_nose_start);
  supersonic_slope_ = (tangent_cone(supersonic_nose_start + mach_difference) -
                       tangent_cone(supersonic_nose_start - mach_difference)) /
                      (2 * mach_difference);
}

double NoseDrag::tangent_cone(double mach) const {
  if (added_area_m2_ <= 0) return 0;
  const double cap = stagnation_pressure_coefficient(mach);
  double force = 0;  // Cp times the frontal area of each facet
  for (const Facet& f : facets_)
    force += cone_pressure(f.half_angle_rad, mach, cap) * f.frontal_area_m2;
  return force / added_area_m2_;
}

double NoseDrag::at(double mach) const {
  if (added_area_m2_ <= 0) return 0;
  if (mach <= subsonic_nose_limit) return subsonic_;
  if (mach >= supersonic_nose_start) return tangent_cone(mach);
  const double width = supersonic_nose_start - subsonic_nose_limit;
  const double t = (mach - subsonic_nose_limit) / width;
  return std::max(cubic_hermite(t, subsonic_, 0, supersonic_, supersonic_slope_ * width), 0.0);
}

double nose_pressure_drag(const Outline& o, double mach) { return NoseDrag(o).at(mach); }

double boattail_base_share(const Outline& o) {
  const double fall = 2 * (o.fore_radius_m - o.aft_radius_m);
  if (fall <= 0) return 0;
  const double gamma = o.length_m / fall;
  return gamma < 1 ? 1 : (gamma > 3 ? 0 : (3 - gamma) / 2);
}

double boattail_pressure_drag(const Outline& o, double base_area_m2, double base_cd) {
  const double share = boattail_base_share(o);
  if (share == 0) return 0;
  const double frontal = pi * (o.fore_radius_m * o.fore_radius_m - o.aft_radius_m * o.aft_radius_m);
  return base_area_m2 / frontal * base_cd * share;
}

// On a frustum r = A + b t with t = x - c, the integral of 2 r |t|^3 over a
// piece on one side of the centre is 2 (F(t1) - F(t0)) behind it and
// -2 (F(t1) - F(t0)) ahead, F(t) = A t^4 / 4 + b t^5 / 5.
double crossflow_damping_integral(const Frustums& frustums, double center_m) {
  double sum = 0;
  frustums.visit([&](double x0, double x1, double r0, double r1) {
    const double b = (r1 - r0) / (x1 - x0);
    const double a = r0 + b * (center_m - x0);  // the frustum's radius carried to the centre
    const double t0 = x0 - center_m, t1 = x1 - center_m;
    if (t0 >= 0) {
      sum += 2 * (quartic_moment(a, b, t1) - quartic_moment(a, b, t0));
    } else if (t1 <= 0) {
      sum -= 2 * (quartic_moment(a, b, t1) - quartic_moment(a, b, t0));
    } else {
      sum += 2 * quartic_moment(a, b, t1) + 2 * quartic_moment(a, b, t0);
    }
  });
  return sum;
}

double crossflow_damping_integral(const Outline& outline, double center_m) {
  return crossflow_damping_integral(Frustums(outline), center_m);
}

}  // namespace volo::design
