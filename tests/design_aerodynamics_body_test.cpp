// The body's aerodynamics, one component at a time, against closed forms:
// Barrowman's normal force and CP of a cone, an ogive and a transition,
// Galejs' body lift, the nose's pressure drag against the exact cone, the
// boattail's share of the base drag, and the cross-flow integral of a
// pitching body.
#include <gtest/gtest.h>

#include <cmath>

#include "design/aerodynamics_body.h"

namespace volo::design {
namespace {

constexpr double pi = 3.14159265358979323846;

// A nose of length l and base radius r.
Outline nose(Shape shape, double parameter, double l, double r) {
  return {shape, parameter, l, 0, r};
}

// The tangent ogive's circle: radius rho = (r^2 + l^2) / (2 r), centred
// rho - r below the axis at the base.
struct TangentOgive {
  double l, r, rho;
  explicit TangentOgive(double length, double radius)
      : l(length), r(radius), rho((radius * radius + length * length) / (2 * radius)) {}
  double volume() const {
    return pi * (rho * rho * l - l * l * l / 3 - (rho - r) * rho * rho * std::asin(l / rho));
  }
  double tip_angle() const { return std::atan(l / (rho - r)); }
};

TEST(DesignBodyAerodynamics, BarrowmansNormalForceAndCentreOfPressure) {
  const double reference = pi * 0.02 * 0.02;
  const auto lift_of = [reference](const Outline& p) {
    return body_potential_lift(p, solid_of(p).volume_m3, reference);
  };
  // A cone's CP at two thirds of its length, CNα 2 on its own base.
  for (double l : {0.03, 0.1, 0.4}) {
    const Lift cone = lift_of(nose(Shape::conical, 0, l, 0.02));
    EXPECT_NEAR(cone.cn_alpha, 2, 1e-12) << l;
    EXPECT_NEAR(cone.x_m / l, 2.0 / 3, 1e-12) << l;
  }
  // A tangent ogive's CP from its volume, about 0.466 of its length for the
  // fineness ratios of model rocket noses (2.5 to 7.5 here).
  for (double l : {0.1, 0.2, 0.3}) {
    const double r = 0.02;
    const Lift ogive = lift_of(nose(Shape::ogive, 1, l, r));
    EXPECT_NEAR(ogive.x_m, l - TangentOgive(l, r).volume() / (pi * r * r), 1e-5 * l) << l;
    EXPECT_NEAR(ogive.x_m / l, 0.466, 0.01) << l;
  }
  // A conical transition: Barrowman's (l/3) (1 + (1 - q) / (1 - q^2)), q the
  // ratio of its radii; narrowing, it pushes the other way.
  const double l = 0.05, q = 0.6;
  const Lift shoulder = lift_of({Shape::conical, 0, l, q * 0.02, 0.02});
  EXPECT_NEAR(shoulder.cn_alpha, 2 * (1 - q * q), 1e-12);
  EXPECT_NEAR(shoulder.x_m, l / 3 * (1 + (1 - q) / (1 - q * q)), 1e-12);
  const Lift boattail = lift_of({Shape::conical, 0, l, 0.02, q * 0.02});
  EXPECT_NEAR(boattail.cn_alpha, -2 * (1 - q * q), 1e-12);
  // A tube gives nothing.
  EXPECT_EQ(lift_of({Shape::conical, 0, 0.3, 0.02, 0.02}).cn_alpha, 0);
}

TEST(DesignBodyAerodynamics, BodyLiftGrowsWithTheSquareOfTheAngle) {
  // A tube's side view 2 r l, on the reference area of its own section.
  const double r = 0.02, l = 0.5, reference = pi * r * r;
  const double per_sin2 = 1.1 * 2 * r * l / reference;
  for (double s : {0.0, 0.01, 0.2, -0.2, 1.0}) {
    EXPECT_NEAR(body_lift_normal_force(2 * r * l, reference, s), per_sin2 * s * std::fabs(s), 1e-12)
        << s;
  }
}

TEST(DesignBodyAerodynamics, ConePressureWithinItsBoundOfTheExactCone) {
  // Surface pressure coefficients of cones from the Taylor-Maccoll equation
  // (integrated for these figures): Mach, half angle in degrees, Cp.
  struct Case {
    double mach, degrees, cp, tolerance;
  };
  const Case cases[] = {
      {1.3, 5, 0.043834, 0.12}, {1.3, 15, 0.27413, 0.12}, {1.5, 5, 0.039683, 0.08},
      {1.5, 10, 0.12382, 0.08}, {1.5, 25, 0.57001, 0.08}, {2, 3, 0.014642, 0.08},
      {2, 15, 0.20225, 0.08},   {3, 10, 0.087481, 0.08},  {3, 25, 0.41914, 0.08},
      {5, 3, 0.01003, 0.08},    {5, 15, 0.15424, 0.08},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(cone_pressure_coefficient(c.degrees * pi / 180, c.mach) / c.cp, 1, c.tolerance)
        << c.mach << " " << c.degrees;
  }
}

TEST(DesignBodyAerodynamics, NosePressureDragBelowAndAboveTheSpeedOfSound) {
  const double l = 0.1, r = 0.02;
  const Outline cone = nose(Shape::conical, 0, l, r);
  const Outline ogive = nose(Shape::ogive, 1, l, r);
  // Subsonic: 0.8 sin^2 of the joint's angle; none for a tangent ogive.
  EXPECT_NEAR(nose_pressure_drag(cone, 0.5), 0.8 * r * r / (r * r + l * l), 1e-12);
  EXPECT_NEAR(nose_pressure_drag(ogive, 0.5), 0, 1e-6);
  // Supersonic: a cone is its own tangent cone; an ogive's rings, all less
  // steep than its tip, take less than a cone of its tip's angle.
  const double tip = TangentOgive(l, r).tip_angle();
  for (double m : {1.3, 2.0, 3.0}) {
    EXPECT_NEAR(nose_pressure_drag(cone, m), cone_pressure_coefficient(std::atan(r / l), m), 1e-9)
        << m;
    EXPECT_LT(nose_pressure_drag(ogive, m), cone_pressure_coefficient(tip, m)) << m;
    EXPECT_GT(nose_pressure_drag(ogive, m), 0) << m;
  }
  // Continuous where the estimates meet; a transition that narrows has none.
  for (const Outline& p : {cone, ogive}) {
    for (double m : {0.8, 1.3}) {
      EXPECT_NEAR(nose_pressure_drag(p, m - 1e-9), nose_pressure_drag(p, m + 1e-9), 1e-6) << m;
    }
  }
  EXPECT_EQ(nose_pressure_drag({Shape::conical, 0, l, r, r / 2}, 2), 0);
}

TEST(DesignBodyAerodynamics, BoattailTakesItsShareOfTheBaseDrag) {
  struct Case {
    double length, share;  // for a fall in diameter of 2 cm
  };
  const Case cases[] = {{0.01, 1}, {0.02, 1}, {0.04, 0.5}, {0.06, 0}, {0.1, 0}};
  const double fore = 0.03, aft = 0.02, base = pi * aft * aft, base_cd = 0.15;
  for (const Case& c : cases) {
    const Outline p{Shape::conical, 0, c.length, fore, aft};
    EXPECT_NEAR(boattail_base_share(p), c.share, 1e-12) << c.length;
    EXPECT_NEAR(boattail_pressure_drag(p, base, base_cd),
                base / (pi * (fore * fore - aft * aft)) * base_cd * c.share, 1e-12)
        << c.length;
  }
  EXPECT_EQ(boattail_base_share({Shape::conical, 0, 0.02, aft, fore}), 0);
}

TEST(DesignBodyAerodynamics, CrossflowIntegralOfTubesAndCones) {
  const double r = 0.02, l = 0.5;
  const Outline tube{Shape::conical, 0, l, r, r};
  // 2 r (c^4 + (l - c)^4) / 4 about a centre on the tube, and the difference
  // of the two quartics about one ahead of it.
  for (double c : {0.0, 0.1, 0.25, 0.37, 0.5}) {
    EXPECT_NEAR(crossflow_damping_integral(tube, c), r * (std::pow(c, 4) + std::pow(l - c, 4)) / 2,
                1e-15)
        << c;
  }
  EXPECT_NEAR(crossflow_damping_integral(tube, -0.1), r * (std::pow(0.6, 4) - std::pow(0.1, 4)) / 2,
              1e-15);
  // A cone r x / l: 2 (r / l) (c^5 / 20 + (l - c)^5 / 5 + c (l - c)^4 / 4),
  // and the same turned round as a tail cone about the mirrored centre.
  const Outline cone = nose(Shape::conical, 0, l, r);
  const Outline tail{Shape::conical, 0, l, r, 0};
  for (double c : {0.1, 0.3}) {
    const double want =
        2 * r / l * (std::pow(c, 5) / 20 + std::pow(l - c, 5) / 5 + c * std::pow(l - c, 4) / 4);
    EXPECT_NEAR(crossflow_damping_integral(cone, c) / want, 1, 1e-12) << c;
    EXPECT_NEAR(crossflow_damping_integral(tail, l - c) / want, 1, 1e-12) << c;
  }
}

}  // namespace
}  // namespace volo::design
