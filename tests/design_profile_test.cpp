// The outlines of noses and transitions, and the integrals over them, against
// their closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "design/profile.h"

namespace volo::design {
namespace {

constexpr double pi = 3.14159265358979323846;

Outline nose(Shape shape, double k, double length, double radius) {
  return {shape, k, length, 0, radius};
}

// The tangent ogive: an arc of radius rho = (R^2 + L^2) / (2R) whose centre
// lies rho - R below the axis at the base; its volume is that of the arc
// turned about the axis.
double tangent_ogive_volume(double length, double radius) {
  const double rho = (radius * radius + length * length) / (2 * radius);
  const double d = rho - radius;
  return pi * ((rho * rho + d * d) * length - length * length * length / 3 -
               d * (length * std::sqrt(rho * rho - length * length) +
                    rho * rho * std::asin(length / rho)));
}

TEST(DesignProfile, SolidVolumesMatchTheirClosedForms) {
  const double l = 0.1, r = 0.0125;
  const double cylinder = pi * r * r * l;
  struct Case {
    const char* name;
    Outline outline;
    double volume;
  };
  const Case cases[] = {
      {"cone", nose(Shape::conical, 0, l, r), cylinder / 3},
      {"tangent ogive", nose(Shape::ogive, 1, l, r), tangent_ogive_volume(l, r)},
      {"ogive near a cone", nose(Shape::ogive, 1e-9, l, r), cylinder / 3},
      {"ellipsoid", nose(Shape::ellipsoid, 0, l, r), cylinder * 2 / 3},
      {"power 1/2", nose(Shape::power, 0.5, l, r), cylinder / 2},
      {"power 3/4", nose(Shape::power, 0.75, l, r), cylinder / 2.5},
      // integral of ((2u - k u^2) / (2 - k))^2 = (4/3 - k + k^2/5) / (2 - k)^2
      {"parabola", nose(Shape::parabolic, 1, l, r), cylinder * (4.0 / 3 - 1 + 0.2)},
      {"half parabola", nose(Shape::parabolic, 0.5, l, r),
       cylinder * (4.0 / 3 - 0.5 + 0.05) / 2.25},
      // x = L (1 - cos t) / 2 turns the Haack series' volume into
      // pi R^2 L (1/2 + 3k/16).
      {"Von Karman", nose(Shape::haack, 0, l, r), cylinder / 2},
      {"LV-Haack", nose(Shape::haack, 1.0 / 3, l, r), cylinder * (0.5 + 1.0 / 16)},
      // a conical transition is a frustum
      {"frustum", {Shape::conical, 0, l, 0.02, 0.01}, pi * l * (4e-4 + 2e-4 + 1e-4) / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(solid_of(c.outline).volume_m3, c.volume, 2e-6 * c.volume);
  }
}

TEST(DesignProfile, OutlineEndsAndShapesFacingTheNarrowEnd) {
  const Outline ogive = nose(Shape::ogive, 1, 0.1, 0.0125);
  EXPECT_DOUBLE_EQ(radius_at(ogive, 0), 0);
  EXPECT_NEAR(radius_at(ogive, 0.1), 0.0125, 1e-15);
  // The tangent ogive meets the body with no angle: a small step d from its
  // base it falls short by d^2 / (2 rho) only, rho its arc's radius.
  const double rho = (0.0125 * 0.0125 + 0.01) / 0.025;
  EXPECT_NEAR(0.0125 - radius_at(ogive, 0.0999), 1e-8 / (2 * rho), 1e-11);
  // A boattail narrows backwards: its shape's point is aft, its fore end
  // smooth against the body ahead.
  const Outline boattail{Shape::ogive, 1, 0.05, 0.0125, 0.008};
  EXPECT_DOUBLE_EQ(radius_at(boattail, 0), 0.0125);
  EXPECT_DOUBLE_EQ(radius_at(boattail, 0.05), 0.008);
  const double tail_rho = (0.0045 * 0.0045 + 0.05 * 0.05) / 0.009;
  EXPECT_NEAR(0.0125 - radius_at(boattail, 0.0001), 1e-8 / (2 * tail_rho), 1e-11);
  // Every shape rises steadily from its point to its base.
  for (Shape shape : {Shape::conical, Shape::ogive, Shape::ellipsoid, Shape::power,
                      Shape::parabolic, Shape::haack}) {
    const Outline outline = nose(shape, 0.5, 0.1, 0.0125);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
      const double r = radius_at(outline, 0.001 * i);
      EXPECT_GE(r, previous) << shape_name(shape) << " at " << i;
      previous = r;
    }
    EXPECT_NEAR(previous, 0.0125, 1e-12) << shape_name(shape);
  }
}

TEST(DesignProfile, ConeCentroidsAndSurfaces) {
  const double l = 0.09, r = 0.02;
  const Outline cone = nose(Shape::conical, 0, l, r);
  const VolumeIntegrals solid = solid_of(cone);
  // A solid cone's CG is three quarters of the way from its point.
  EXPECT_NEAR(solid.moment_m4 / solid.volume_m3, 0.75 * l, 1e-12);
  // Its moment of inertia about a diameter through the point:
  // 3m/5 (R^2/4 + L^2) for the mass m = volume here.
  const double m = solid.volume_m3;
  EXPECT_NEAR(solid.radial_m5 / 2 + solid.second_m5, 0.6 * m * (r * r / 4 + l * l), 1e-12 * m);
  // A thin conical shell's CG is two thirds of the way, as its surface's.
  const VolumeIntegrals shell = shell_of(cone, 1e-5);
  EXPECT_NEAR(shell.moment_m4 / shell.volume_m3, 2 * l / 3, 1e-4 * l);
  const double slant = std::sqrt(r * r + l * l);
  EXPECT_NEAR(shell.volume_m3, pi * r * slant * 1e-5, 1e-3 * shell.volume_m3);
  // The surface, the side view and its centroid (where body lift acts).
  const SurfaceFigures surface = surface_of(cone);
  EXPECT_NEAR(surface.wetted_area_m2, pi * r * slant, 1e-12);
  EXPECT_NEAR(surface.planform_area_m2, r * l, 1e-15);
  EXPECT_NEAR(surface.planform_centroid_m, 2 * l / 3, 1e-12);
}

TEST(DesignProfile, ShellIsTheSolidLessItsInside) {
  // A tube's wall, by the same integrals, is a hollow cylinder's.
  const Outline tube{Shape::conical, 0, 0.3, 0.0125, 0.0125};
  const VolumeIntegrals wall = shell_of(tube, 0.001);
  EXPECT_NEAR(wall.volume_m3, pi * (0.0125 * 0.0125 - 0.0115 * 0.0115) * 0.3, 1e-15);
  // A wall as thick as the nose fills it; a wall of 0 is nothing.
  const Outline cone = nose(Shape::conical, 0, 0.1, 0.01);
  EXPECT_NEAR(shell_of(cone, 0.02).volume_m3, solid_of(cone).volume_m3, 1e-18);
  EXPECT_EQ(shell_of(cone, 0).volume_m3, 0);
}

TEST(DesignProfile, ArccosAgreesWithTheLibrary) {
  for (double x = -1; x <= 1; x += 1.0 / 64) {
    EXPECT_NEAR(arccos(x), std::acos(x), 4e-16 * std::acos(-1.0)) << x;
  }
  EXPECT_EQ(arccos(1), 0);
  EXPECT_DOUBLE_EQ(arccos(-1), pi);
}

}  // namespace
}  // namespace volo::design
