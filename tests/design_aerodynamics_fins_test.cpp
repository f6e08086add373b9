// Fins against closed forms: a trapezoid's MAC and CP (Barrowman's X_f) and
// the same outline drawn free-form, an ellipse's figures and a polygon that
// approaches it, Barrowman's CNα for a worked case, the fin count's and the
// body's factors, the CP's move with Mach, the edges' drag, and tube fins.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "design/aerodynamics_fins.h"

namespace volo::design {
namespace {

constexpr double pi = 3.14159265358979323846;

struct Trapezoid {
  double root, tip, span, sweep;
  std::vector<FinPoint> outline() const {
    return {{0, 0}, {sweep, span}, {sweep + tip, span}, {root, 0}};
  }
};

void expect_same_planform(const Planform& got, const Planform& want, double tolerance,
                          const char* name) {
  EXPECT_NEAR(got.area_m2, want.area_m2, tolerance * want.area_m2) << name;
  EXPECT_NEAR(got.span_m, want.span_m, tolerance * want.span_m) << name;
  EXPECT_NEAR(got.mac_m, want.mac_m, tolerance * want.mac_m) << name;
  EXPECT_NEAR(got.mac_leading_edge_m, want.mac_leading_edge_m, tolerance * want.mac_m) << name;
  EXPECT_NEAR(got.mac_span_m, want.mac_span_m, tolerance * want.span_m) << name;
  EXPECT_NEAR(got.mid_chord_sweep_cos, want.mid_chord_sweep_cos, tolerance) << name;
  EXPECT_NEAR(got.leading_edge_cos2, want.leading_edge_cos2, tolerance) << name;
}

TEST(DesignFinAerodynamics, TrapezoidsMacAndCentreOfPressureAndItsFreeFormOutline) {
  const Trapezoid cases[] = {
      {0.05, 0.025, 0.05, 0.025},                         // the tip's trailing edge over the root's
      {0.10, 0.05, 0.08, 0.05},   {0.04, 0.04, 0.03, 0},  // a rectangle
      {0.06, 0, 0.05, 0.06},                              // a delta, its tip a point
      {0.05, 0.03, 0.04, -0.01},                          // swept forwards
  };
  for (const Trapezoid& t : cases) {
    const double cr = t.root, ct = t.tip, xt = t.sweep;
    const Planform p = trapezoid_planform(cr, ct, t.span, xt);
    // The MAC, 2/3 (Cr + Ct - Cr Ct / (Cr + Ct)), and Barrowman's X_f.
    EXPECT_NEAR(p.mac_m, 2.0 / 3 * (cr + ct - cr * ct / (cr + ct)), 1e-15);
    const double x_f =
        xt / 3 * (cr + 2 * ct) / (cr + ct) + (cr * cr + ct * ct + cr * ct) / (6 * (cr + ct));
    EXPECT_NEAR(fin_center_of_pressure(p, 0.3), x_f, 1e-15) << cr << " " << ct;
    // Cut into bands, the outline gives the same figures.
    const std::vector<FinPoint> outline = t.outline();
    expect_same_planform(free_form_planform(outline), p, 1e-12, "free-form trapezoid");
  }
}

TEST(DesignFinAerodynamics, EllipseAndThePolygonsThatApproachIt) {
  const double c = 0.05, s = 0.04;
  const Planform e = elliptical_planform(c, s);
  EXPECT_NEAR(e.area_m2, pi * c * s / 4, 1e-15);
  EXPECT_NEAR(e.mac_m, 8 * c / (3 * pi), 1e-15);
  // The span's mean of cos^2 of the leading edge's sweep, in closed form:
  // 1/b^2 - (a^2/b^2) atanh(b) / b with a = c / 2s, b^2 = 1 - a^2.
  const double a2 = c * c / (4 * s * s), b = std::sqrt(1 - a2);
  EXPECT_NEAR(e.leading_edge_cos2, 1 / (b * b) - a2 / (b * b) * std::atanh(b) / b, 1e-9);
  // A half ellipse of many corners comes to the same figures.
  std::vector<FinPoint> outline;
  const int corners = 4000;
  for (int i = 0; i <= corners; ++i) {
    const double angle = pi * i / corners;
    outline.push_back({c / 2 * (1 - std::cos(angle)), s * std::sin(angle)});
  }
  expect_same_planform(free_form_planform(outline), e, 2e-5, "polygonal ellipse");
}

TEST(DesignFinAerodynamics, FreeFormOutlinesWithoutAFinAreRefused) {
  const std::vector<std::vector<FinPoint>> bad = {
      {{0, 0}, {0.05, 0}},                 // two points
      {{0, 0}, {0.02, 0}, {0.05, 0}},      // all on the root
      {{0, 0}, {0.01, -0.02}, {0.05, 0}},  // all inside the body
  };
  for (const auto& outline : bad) {
    EXPECT_THROW(free_form_planform(outline), std::invalid_argument) << outline.size();
  }
}

TEST(DesignFinAerodynamics, BarrowmansNormalForceOfAWorkedCase) {
  // Three fins, root 5 cm, tip 2.5 cm, span 5 cm, the tip's leading edge
  // 2.5 cm back, on a 24.8 mm body, at Mach 0 (beta 1). By hand:
  //   A_ref = pi 0.0124^2 = 4.830513e-4, A_fin = 1.875e-3,
  //   tan Gc = (0.025 + 0.0125 - 0.025) / 0.05 = 0.25, cos Gc = 0.9701425,
  //   s^2 / A_ref = 5.175434, s^2 / (A_fin cos Gc) = 1.374369,
  //   CNα1 = 2 pi 5.175434 / (1 + sqrt(1 + 1.374369^2)) = 12.04524,
  //   three fins: 3/2 of it; the body: 1 + 0.0124 / 0.0624 = 1.198718;
  //   CNα = 21.65827. At Mach 0.6 (beta 0.8) the same gives 23.51760.
  FinSet fins;
  fins.count = 3;
  fins.position_m = 0.35;
  fins.body_radius_m = 0.0124;
  fins.planform = trapezoid_planform(0.05, 0.025, 0.05, 0.025);
  const double reference = pi * 0.0124 * 0.0124;
  EXPECT_NEAR(fin_normal_force_slope(fins.planform, 0, reference), 12.04524, 1e-5);
  const Lift set = fin_set_lift(fins, 0, reference);
  EXPECT_NEAR(set.cn_alpha, 21.65827, 1e-5);
  EXPECT_NEAR(set.x_m, 0.35 + 0.0208333333, 1e-9);
  EXPECT_NEAR(fin_set_lift(fins, 0.6, reference).cn_alpha, 23.51760, 1e-5);
  // Through Mach 1 the slope stays finite and continuous.
  EXPECT_NEAR(fin_normal_force_slope(fins.planform, 1 - 1e-9, reference),
              fin_normal_force_slope(fins.planform, 1 + 1e-9, reference), 1e-6);
}

TEST(DesignFinAerodynamics, CountAndBodyFactors) {
  struct Case {
    int count;
    double factor;
  };
  const Case cases[] = {{1, 0.5},         {2, 1},           {3, 1.5},
                        {4, 2},           {5, 0.948 * 2.5}, {6, 0.913 * 3},
                        {7, 0.854 * 3.5}, {8, 0.81 * 4},    {12, 0.75 * 6}};
  for (const Case& c : cases) EXPECT_NEAR(fin_count_factor(c.count), c.factor, 1e-12) << c.count;
  EXPECT_NEAR(fin_body_interference(0.02, 0.06), 1.25, 1e-15);
  EXPECT_NEAR(fin_body_interference(0, 0.06), 1, 1e-15);
}

TEST(DesignFinAerodynamics, CentreOfPressureMovesBackSupersonic) {
  const Planform p = trapezoid_planform(0.06, 0.03, 0.05, 0.03);
  const double quarter = p.mac_leading_edge_m + p.mac_m / 4;
  EXPECT_EQ(fin_center_of_pressure(p, 0), quarter);
  EXPECT_EQ(fin_center_of_pressure(p, 0.5), quarter);
  double previous = quarter;
  for (double m = 0.55; m < 3; m += 0.05) {  // moving back all the way, smoothly
    const double x = fin_center_of_pressure(p, m);
    EXPECT_GE(x, previous) << m;
    EXPECT_LT(x - previous, 0.02 * p.mac_m) << m;
    previous = x;
  }
  // Linear theory's (A beta - 0.67) / (2 A beta - 1) from Mach 2, towards half
  // the chord far beyond.
  const double ar = 2 * p.span_m * p.span_m / p.area_m2, beta = std::sqrt(3.0);
  EXPECT_NEAR(fin_center_of_pressure(p, 2),
              p.mac_leading_edge_m + (ar * beta - 0.67) / (2 * ar * beta - 1) * p.mac_m, 1e-12);
  EXPECT_NEAR(fin_center_of_pressure(p, 50), p.mac_leading_edge_m + p.mac_m / 2, 0.01 * p.mac_m);
}

TEST(DesignFinAerodynamics, EdgesDrag) {
  // Hoerner's rounded leading edge: its three pieces meet.
  EXPECT_NEAR(fin_leading_edge_drag(CrossSection::rounded, 0.3), std::pow(0.91, -0.417) - 1, 1e-12);
  for (double m = 0.89; m < 0.91; m += 1e-4) {  // where the first two meet, no jump
    EXPECT_NEAR(fin_leading_edge_drag(CrossSection::rounded, m),
                fin_leading_edge_drag(CrossSection::rounded, m + 1e-4), 2e-3)
        << m;
  }
  EXPECT_NEAR(fin_leading_edge_drag(CrossSection::rounded, 1 - 1e-9),
              fin_leading_edge_drag(CrossSection::rounded, 1), 1e-4);
  EXPECT_EQ(fin_leading_edge_drag(CrossSection::airfoil, 0.7),
            fin_leading_edge_drag(CrossSection::rounded, 0.7));
  // Square: the stagnation drag in front and the base drag behind.
  EXPECT_NEAR(fin_leading_edge_drag(CrossSection::square, 0.5), 0.85 * (1 + 0.0625 + 0.0015625),
              1e-12);
  struct Case {
    CrossSection section;
    double mach, trailing;
  };
  const Case cases[] = {{CrossSection::square, 0.5, 0.1525},
                        {CrossSection::rounded, 0.5, 0.07625},
                        {CrossSection::airfoil, 0.5, 0},
                        {CrossSection::square, 2, 0.125},
                        {CrossSection::rounded, 2, 0.0625}};
  for (const Case& c : cases) {
    EXPECT_NEAR(fin_trailing_edge_drag(c.section, c.mach), c.trailing, 1e-12) << c.mach;
  }
  // A set's edges: N t s, the leading edge's part times cos^2 of its sweep.
  FinSet fins;
  fins.count = 4;
  fins.thickness_m = 0.003;
  fins.section = CrossSection::square;
  fins.planform = trapezoid_planform(0.05, 0.02, 0.04, 0.04);  // the leading edge at 45 degrees
  EXPECT_NEAR(fin_set_frontal_area_m2(fins), 4 * 0.003 * 0.04, 1e-15);
  EXPECT_NEAR(fin_set_pressure_drag(fins, 0.5), 0.85 * 1.0640625 / 2 + 0.1525, 1e-12);
}

TEST(DesignFinAerodynamics, TubeFinsLiftAsTheirDiameterAcrossTheFlow) {
  const double reference = pi * 0.02 * 0.02;
  // A long tube turns the air as a slender body of its section: 2 pi R^2 /
  // A_ref each, whatever the roll angle; a short one less, at its quarter.
  TubeFinSet tubes;
  tubes.count = 6;
  tubes.position_m = 0.4;
  tubes.outer_radius_m = 0.01;
  tubes.length_m = 10;
  EXPECT_NEAR(tube_fin_lift(tubes, 0, reference).cn_alpha, 6 * 2 * pi * 1e-4 / reference, 1e-5);
  tubes.length_m = 0.03;
  const Lift short_tubes = tube_fin_lift(tubes, 0, reference);
  EXPECT_LT(short_tubes.cn_alpha, 6 * 2 * pi * 1e-4 / reference);
  EXPECT_NEAR(short_tubes.x_m, 0.4 + 0.0075, 1e-15);
  tubes.thickness_m = 0.001;
  EXPECT_NEAR(tube_fin_frontal_area_m2(tubes), 6 * pi * (1e-4 - 0.81e-4), 1e-15);
  EXPECT_NEAR(tube_fin_wetted_area_m2(tubes), 6 * 2 * pi * (0.01 + 0.009) * 0.03, 1e-15);
}

}  // namespace
}  // namespace volo::design
