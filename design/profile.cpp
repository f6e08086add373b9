#include "design/profile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "physical/constants.h"
#include "physical/elementary.h"

namespace volo::design {

namespace {

using physical::pi;

// |x| <= 1/2: the Maclaurin series of arcsin, whose terms fall by at least
// 4 each; 30 of them reach below binary64's precision.
double arcsin_small(double x) {
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n < 30; ++n) {
    const double odd = 2.0 * n - 1;
    term = term * x2 * (odd * odd) / ((2.0 * n) * (2.0 * n + 1));
    sum += term;
  }
  return sum;
}

// The radius of the shape at `x` from its point, for a shape of length `l`
// whose base radius is `r` above its point's.
double shape_radius(Shape shape, double k, double l, double r, double x) {
  const double u = std::clamp(x / l, 0.0, 1.0);
  switch (shape) {
    case Shape::conical:
      return r * u;
    case Shape::ogive: {
      if (k < ogive_cone_limit) return r * u;
      // A circular arc through the point and the base's edge, its centre
      // below the axis at l / k: the tangent ogive for k = 1, tending to the
      // cone as k falls.
      const double centre_x = l / k;
      const double centre_below = (2 * l * l / k - l * l - r * r) / (2 * r);
      const double arc = centre_x * centre_x + centre_below * centre_below;
      const double along = centre_x - u * l;
      return std::max(0.0, std::sqrt(std::max(0.0, arc - along * along)) - centre_below);
    }
    case Shape::ellipsoid:
      return r * std::sqrt(u * (2 - u));
    case Shape::power:
      return r * physical::pow_fixed(u, k);
    case Shape::parabolic:
      return r * (2 * u - k * u * u) / (2 - k);
    case Shape::haack: {
      // theta runs from 0 at the point to pi at the base; its sine and the
      // sine of twice it follow from its cosine, 1 - 2u.
      const double c = 1 - 2 * u;
      const double s = 2 * std::sqrt(u * (1 - u));
      const double theta = arccos(c);
      const double inside = theta - s * c + k * s * s * s;
      return r * std::sqrt(std::max(0.0, inside) / pi);
    }
  }
  return r * u;
}

}  // namespace

double arccos(double x) {
  x = std::clamp(x, -1.0, 1.0);
  if (x > 0.5) return 2 * arcsin_small(std::sqrt((1 - x) / 2));
  if (x < -0.5) return pi - 2 * arcsin_small(std::sqrt((1 + x) / 2));
  return pi / 2 - arcsin_small(x);
}

Outline outline_of(const Body& body) {
  Outline outline;
  outline.shape = body.shape;
  outline.shape_parameter = body.shape_parameter;
  outline.length_m = body.length_m;
  outline.fore_radius_m = body.fore_radius.value_m;
  outline.aft_radius_m = body.aft_radius.value_m;
  // A flipped nose cone is a tail cone: its point is aft.
  if (body.flipped) std::swap(outline.fore_radius_m, outline.aft_radius_m);
  return outline;
}

double radius_at(const Outline& outline, double x_m) {
  const double fore = outline.fore_radius_m;
  const double aft = outline.aft_radius_m;
  const double l = outline.length_m;
  if (fore == aft || l <= 0) return fore;
  if (fore < aft)
    return fore + shape_radius(outline.shape, outline.shape_parameter, l, aft - fore, x_m);
  return aft + shape_radius(outline.shape, outline.shape_parameter, l, fore - aft, l - x_m);
}

VolumeIntegrals& VolumeIntegrals::operator+=(const VolumeIntegrals& other) {
  volume_m3 += other.volume_m3;
  moment_m4 += other.moment_m4;
  second_m5 += other.second_m5;
  radial_m5 += other.radial_m5;
  return *this;
}

VolumeIntegrals& VolumeIntegrals::operator-=(const VolumeIntegrals& other) {
  volume_m3 -= other.volume_m3;
  moment_m4 -= other.moment_m4;
  second_m5 -= other.second_m5;
  radial_m5 -= other.radial_m5;
  return *this;
}

// With s from 0 to h along the frustum and r = a + (b - a) s / h:
//   integral pi r^2 ds     = pi h (a^2 + ab + b^2) / 3
//   integral pi r^2 s ds   = pi h^2 (a^2 + 2ab + 3b^2) / 12
//   integral pi r^2 s^2 ds = pi h^3 (a^2 + 3ab + 6b^2) / 30
//   integral pi r^4 / 2 ds = pi h (a^4 + a^3 b + a^2 b^2 + a b^3 + b^4) / 10
// and x = x0 + s moves the moments to the body's own origin.
VolumeIntegrals frustum(double x0_m, double x1_m, double fore_m, double aft_m) {
  const double h = x1_m - x0_m;
  const double a = fore_m;
  const double b = aft_m;
  const double v = pi * h * (a * a + a * b + b * b) / 3;
  const double m1 = pi * h * h * (a * a + 2 * a * b + 3 * b * b) / 12;
  const double m2 = pi * h * h * h * (a * a + 3 * a * b + 6 * b * b) / 30;
  VolumeIntegrals integrals;
  integrals.volume_m3 = v;
  integrals.moment_m4 = x0_m * v + m1;
  integrals.second_m5 = x0_m * x0_m * v + 2 * x0_m * m1 + m2;
  integrals.radial_m5 =
      pi * h * (a * a * a * a + a * a * a * b + a * a * b * b + a * b * b * b + b * b * b * b) / 10;
  return integrals;
}

VolumeIntegrals solid_of(const Outline& outline) {
  VolumeIntegrals sum;
  for_each_frustum(
      outline, [&](double x0, double x1, double r0, double r1) { sum += frustum(x0, x1, r0, r1); });
  return sum;
}

VolumeIntegrals shell_of(const Outline& outline, double thickness_m) {
  VolumeIntegrals sum;
  for_each_frustum(outline, [&](double x0, double x1, double r0, double r1) {
    const double h = x1 - x0;
    // A wall square to a surface of slope (r1 - r0) / h is this much
    // thicker measured along the radius.
    const double radial = thickness_m * std::sqrt(h * h + (r1 - r0) * (r1 - r0)) / h;
    sum += frustum(x0, x1, r0, r1);
    sum -= frustum(x0, x1, std::max(0.0, r0 - radial), std::max(0.0, r1 - radial));
  });
  return sum;
}

SurfaceFigures surface_of(const Outline& outline) {
  SurfaceFigures figures;
  double planform_moment = 0;
  for_each_frustum(outline, [&](double x0, double x1, double r0, double r1) {
    const double h = x1 - x0;
    figures.wetted_area_m2 += pi * (r0 + r1) * std::sqrt(h * h + (r1 - r0) * (r1 - r0));
    // The side view of the frustum is a trapezoid of heights 2 r0 and 2 r1.
    const double area = h * (r0 + r1);
    figures.planform_area_m2 += area;
    planform_moment += x0 * area + h * h * (r0 + 2 * r1) / 3;
  });
  if (figures.planform_area_m2 > 0)
    figures.planform_centroid_m = planform_moment / figures.planform_area_m2;
  return figures;
}

}  // namespace volo::design
