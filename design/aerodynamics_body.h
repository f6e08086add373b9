// The aerodynamics of the rocket's body, one component at a time: a nose
// cone, a body tube or a transition, each a solid of revolution drawn by its
// outline (profile.h, whose frustums carry every integral over it). Lengths
// in metres, areas in square metres, angles in radians; x is measured from
// the component's front.
#pragma once

#include <vector>

#include "design/profile.h"

namespace volo::design {

// A lifting component's normal-force slope (per radian, referred to the
// reference area) and where it acts, from the component's front (or from
// the nose tip once placed on the rocket).
struct Lift {
  double cn_alpha;
  double x_m;
};

// Barrowman's slender-body result for a nose or a transition: CNα = 2
// (A_aft - A_fore) / A_ref at X = (l A_aft - V) / (A_aft - A_fore). A tube
// (equal areas) lifts nothing; its x is then its middle.
Lift body_potential_lift(const Outline& outline, double volume_m3, double reference_area_m2);

// The body lift of Galejs: the cross flow over the side view pushes with
// K A_plan / A_ref sin^2 alpha (signed as alpha), acting at the side view's
// centroid; K is a circular cylinder's drag coefficient across the flow.
inline constexpr double crossflow_drag_coefficient = 1.1;
double body_lift_normal_force(double planform_area_m2, double reference_area_m2, double sin_alpha);

// An outline's frustums kept once, for the terms asked again and again (at
// every Mach number of a table, about every CG): the radii at their ends as
// for_each_frustum finds them, or one frustum for a tube, exact for it.
class Frustums {
 public:
  explicit Frustums(const Outline& outline);
  template <typename Visit>
  void visit(Visit&& visit) const {
    const int n = static_cast<int>(radii_.size()) - 1;
    const double step = length_m_ / n;
    for (int i = 0; i < n; ++i) {
      const double x1 = i + 1 == n ? length_m_ : step * (i + 1);
      visit(step * i, x1, radii_[i], radii_[i + 1]);
    }
  }

 private:
  double length_m_ = 0;
  std::vector<double> radii_;
};

// The pressure drag of a nose, or of a transition that widens, referred to
// the area it adds to the frontal area. Below Mach 0.8: 0.8 sin^2 phi
// (Hoerner's fit), phi the surface's angle where it meets the body behind.
// From Mach 1.3: every frustum of the outline takes the pressure of a cone
// of its own slope (the tangent-cone estimate), by Rasmussen's closed form
// for a cone in supersonic flow, and never more than the stagnation pressure
// (which a blunt tip's steepest rings reach). Between the two a cubic, flat
// at Mach 0.8, joins them in value and slope. Built once from the outline:
// its forward-facing frustums' angles and areas, and the transonic cubic's
// ends.
class NoseDrag {
 public:
  explicit NoseDrag(const Outline& outline);
  double at(double mach) const;
  // The tangent-cone estimate alone, for Mach 1 and above.
  double tangent_cone(double mach) const;

 private:
  struct Facet {
    double half_angle_rad;
    double frontal_area_m2;
  };
  std::vector<Facet> facets_;
  double added_area_m2_ = 0;
  double subsonic_ = 0;
  double supersonic_ = 0;
  double supersonic_slope_ = 0;
};
double nose_pressure_drag(const Outline& outline, double mach);

// The surface pressure coefficient of a cone of half angle delta from
// Mach 1 up: delta^2 (1 + ((g + 1) K^2 + 2) / ((g - 1) K^2 + 2) ln((g + 1) / 2
// + 1 / K^2)) with K = M delta, g = 1.4, at most the stagnation pressure.
// Within 8% of the exact (Taylor-Maccoll) cone from Mach 1.5 to 5 for cones
// of 3 to 25 degrees, within 12% at Mach 1.3 to 15 degrees. And the
// tangent-cone estimate built on it ignores the expansion along a curved
// surface, so an ogive's drag comes out above a cone's of its fineness (in
// truth it is somewhat below): an estimate on the safe side.
double cone_pressure_coefficient(double half_angle_rad, double mach);

// A boattail (a transition that narrows) takes a share of the base's drag,
// by its length over its fall in diameter, gamma = l / (d_fore - d_aft):
// all of it below 1, none beyond 3, linear between (0 for a component that
// does not narrow). Its drag is referred to its own frontal area pi
// (r_fore^2 - r_aft^2); `base_area_m2` is the area behind it that the base
// drag acts on.
double boattail_base_share(const Outline& outline);
double boattail_pressure_drag(const Outline& outline, double base_area_m2, double base_cd);

// The integral of 2 r |x - c|^3 along the component, c the rotation's centre
// (the CG) from the component's front: the moment of the cross flow that a
// pitching body meets, for the damping of its pitch. Exact on each frustum.
double crossflow_damping_integral(const Frustums& frustums, double center_m);
double crossflow_damping_integral(const Outline& outline, double center_m);

}  // namespace volo::design
