// The outline of a body of revolution (nose cone, transition, body tube) and
// the integrals over it that its mass and its aerodynamics need. The shape's
// point is at the narrow end, so that an ogive meets the wider body
// tangentially whichever way it faces.
//
// The one numerical scheme: the outline is cut into `profile_segments`
// conical frustums of equal length, and each integral is the exact sum over
// the frustums. It needs no derivative of the outline, so shapes whose
// slope is infinite at the point (ellipsoid, power, Haack) are integrated as
// well as the others.
#pragma once

#include "design/model.h"

namespace volo::design {

// With a thousand frustums the volumes, moments and areas of every shape
// agree with their closed forms to a few parts in a million, far below what
// a designer's dimensions hold.
inline constexpr int profile_segments = 1000;

// Below this shape parameter a secant ogive's arc radius overflows, and the
// ogive is a cone to within rounding.
inline constexpr double ogive_cone_limit = 1e-6;

struct Outline {
  Shape shape = Shape::conical;
  double shape_parameter = 0;
  double length_m = 0;
  double fore_radius_m = 0;
  double aft_radius_m = 0;
};

// The outline of a nose cone, body tube or transition whose radii are known
// (after the layout). A nose cone's fore radius is 0, its aft radius that of
// its base; flipped, the two change places.
Outline outline_of(const Body& body);

// The radius at `x_m` from the fore end, 0 <= x <= length.
double radius_at(const Outline& outline, double x_m);

// The scheme of every integral over an outline: `visit(x0, x1, r0, r1)` for
// each of its frustums, fore to aft.
template <typename Visit>
void for_each_frustum(const Outline& outline, Visit&& visit) {
  const double step = outline.length_m / profile_segments;
  double r0 = radius_at(outline, 0);
  for (int i = 0; i < profile_segments; ++i) {
    const double x0 = step * i;
    const double x1 = i + 1 == profile_segments ? outline.length_m : step * (i + 1);
    const double r1 = radius_at(outline, x1);
    visit(x0, x1, r0, r1);
    r0 = r1;
  }
}

// Integrals over the volume of a body of revolution, its axis from the fore
// end (x = 0) backwards:
//   volume    V  = integral of dV
//   moment    Mx = integral of x dV        (CG at Mx / V)
//   second    Mxx = integral of x^2 dV
//   radial    Mrr = integral of r^2 / 2 dV over the cross-sections, so that
//             the moment of inertia about a diameter through the origin is
//             density (Mrr / 2 + Mxx)
struct VolumeIntegrals {
  double volume_m3 = 0;
  double moment_m4 = 0;
  double second_m5 = 0;
  double radial_m5 = 0;

  VolumeIntegrals& operator+=(const VolumeIntegrals& other);
  VolumeIntegrals& operator-=(const VolumeIntegrals& other);
};

// A solid conical frustum from `x0_m` to `x1_m` with radii `fore_m` and
// `aft_m` (a cylinder when they are equal).
VolumeIntegrals frustum(double x0_m, double x1_m, double fore_m, double aft_m);

// The solid enclosed by the outline.
VolumeIntegrals solid_of(const Outline& outline);

// The wall of the body: the outline's solid less its inside, the inside's
// surface `thickness_m` in from the outside, measured square to it (the
// whole solid where the wall meets itself, near a point).
VolumeIntegrals shell_of(const Outline& outline, double thickness_m);

// The outline's surface area (wetted area), its planform area (the side
// view's area: the integral of 2r) and the planform's centroid from the fore
// end.
struct SurfaceFigures {
  double wetted_area_m2 = 0;
  double planform_area_m2 = 0;
  double planform_centroid_m = 0;
};
SurfaceFigures surface_of(const Outline& outline);

// arccos in radians from binary64 operations and sqrt alone, within a few
// ulp, so that every build gives the same outline.
double arccos(double x);

}  // namespace volo::design
