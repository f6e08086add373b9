// A whole rocket's aerodynamics: a typical three-fin rocket's drag and
// margin, the normal force and CP at an angle of attack, the base while the
// motors thrust, the steps of the body, the damping against its closed form,
// the shapes refused; and the fast path of a flight against the direct sums.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "design/aerodynamics.h"
#include "design/aerodynamics_flight.h"
#include "design/aerodynamics_table.h"
#include "tests/support/design_shapes.h"

namespace volo::design {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double paint_m = 60e-6;  // an ordinary painted finish

// A typical 3FNC: the README's small rocket (a 24.8 mm body, a 10 cm tangent
// ogive nose, a 30 cm tube, a launch lug), its three rounded fins of 5 cm
// root cut to a 2 cm tip and 4 cm span, their tips' leading edges 3 cm back.
RocketShape three_fins() {
  RocketShape s = testing::small_three_fin_shape();
  s.fins[0].planform = trapezoid_planform(0.05, 0.02, 0.04, 0.03);
  return s;
}

Flow sea_level(double mach, double motor_area_m2 = 0) {
  const physical::Air air = physical::Atmosphere::standard(0);
  return {mach, unit_reynolds_number(mach * air.speed_of_sound_m_s, air), motor_area_m2};
}

TEST(DesignAerodynamics, TypicalThreeFinRocketsDragAndMargin) {
  const Aerodynamics a(three_fins());
  EXPECT_NEAR(a.reference_diameter_m(), 0.0248, 1e-15);
  EXPECT_NEAR(a.length_m(), 0.4, 1e-15);
  for (double m : {0.1, 0.2, 0.3}) {
    const DragParts d = a.drag(sea_level(m));
    EXPECT_GT(d.total(), 0.5) << m;
    EXPECT_LT(d.total(), 0.7) << m;
    EXPECT_GT(d.friction, d.base) << m;  // a long thin rocket's drag is mostly friction
  }
  // Loaded with its motor such a rocket balances about 27 cm from the tip.
  const double margin = a.stability_margin_cal(0.3, 0.27);
  EXPECT_GT(margin, 1.5);
  EXPECT_LT(margin, 3);
}

TEST(DesignAerodynamics, NormalForceAndCentreOfPressureAtAnAngle) {
  const Aerodynamics a(three_fins());
  const Lift small = a.lift(0.3);
  // The components sum to the rocket's slope and CP.
  double slope = 0, moment = 0;
  for (const Lift& l : a.component_lifts(0.3)) {
    slope += l.cn_alpha;
    moment += l.cn_alpha * l.x_m;
  }
  EXPECT_NEAR(small.cn_alpha, slope, 1e-12);
  EXPECT_NEAR(small.x_m, moment / slope, 1e-12);
  // At a vanishing angle, CN = CNα alpha at Barrowman's CP; as it grows the
  // body lift, acting at the side view's centroid ahead of the fins, adds
  // force and brings the CP forwards.
  const NormalForce tiny = a.normal_force(0.3, incidence(1e-6));
  EXPECT_NEAR(tiny.cn / 1e-6, small.cn_alpha, 1e-4);
  EXPECT_NEAR(tiny.cp_m, small.x_m, 1e-6);
  double previous = small.x_m;
  for (double degrees : {2.0, 5.0, 10.0, 20.0}) {
    const NormalForce n = a.normal_force(0.3, incidence(degrees * pi / 180));
    EXPECT_LT(n.cp_m, previous) << degrees;
    EXPECT_GT(n.cn, small.cn_alpha * std::sin(degrees * pi / 180)) << degrees;
    previous = n.cp_m;
  }
  // Side-on the body lift is all of K A_plan / A_ref; a negative angle
  // pushes the other way at the same CP; the margin follows the CP.
  const NormalForce side = a.normal_force(0.3, incidence(pi / 2));
  EXPECT_NEAR(side.cn, small.cn_alpha + 1.1 * a.planform_area_m2() / a.reference_area_m2(), 1e-9);
  const NormalForce up = a.normal_force(0.3, incidence(0.1));
  const NormalForce down = a.normal_force(0.3, incidence(-0.1));
  EXPECT_EQ(down.cn, -up.cn);
  EXPECT_EQ(down.cp_m, up.cp_m);
  EXPECT_NEAR(a.stability_margin_cal(0.3, 0.27, 0.1), (up.cp_m - 0.27) / 0.0248, 1e-12);
  // From the air's velocity: the same angle and its sine.
  const Incidence v = incidence_of_velocity(30, 4);
  EXPECT_NEAR(v.alpha_rad, std::atan2(4, 30), 1e-15);
  EXPECT_NEAR(v.sin_alpha, 4 / std::sqrt(916.0), 1e-15);
}

TEST(DesignAerodynamics, BaseDragFallsWhileTheMotorsThrust) {
  const Aerodynamics a(three_fins());
  const double base = pi * 0.0124 * 0.0124;
  const DragParts coasting = a.drag(sea_level(0.3));
  const DragParts half = a.drag(sea_level(0.3, base / 2));
  const DragParts full = a.drag(sea_level(0.3, base));
  EXPECT_NEAR(coasting.base, base_drag_coefficient(0.3), 1e-12);  // the base is A_ref
  EXPECT_NEAR(half.base, coasting.base / 2, 1e-12);
  EXPECT_EQ(full.base, 0);
  EXPECT_EQ(a.drag(sea_level(0.3, 2 * base)).base, 0);
  EXPECT_EQ(full.friction, coasting.friction);
  EXPECT_EQ(full.pressure, coasting.pressure);
}

TEST(DesignAerodynamics, StepsBoattailsAndShouldersOfTheBody) {
  const double r = 0.02, small = 0.015, mach = 0.5;
  const double annulus = pi * (r * r - small * small), reference = pi * r * r;
  const auto rocket = [&](std::vector<BodyComponent> body) {
    RocketShape s;
    s.body = std::move(body);
    return Aerodynamics(s);
  };
  const BodyComponent nose{0, {Shape::ogive, 1, 0.1, 0, r}, 0};
  // A narrower tube behind: a step down, a base on the annulus.
  const Aerodynamics down = rocket({nose,
                                    {0.1, {Shape::conical, 0, 0.3, r, r}, 0},
                                    {0.4, {Shape::conical, 0, 0.2, small, small}, 0}});
  EXPECT_NEAR(down.drag(sea_level(mach)).base,
              base_drag_coefficient(mach) * (annulus + pi * small * small) / reference, 1e-12);
  // A wider tube behind a narrow nose: a face the air meets (the tangent
  // ogives themselves have next to no pressure drag below Mach 0.8).
  const Aerodynamics up =
      rocket({{0, {Shape::ogive, 1, 0.1, 0, small}, 0}, {0.1, {Shape::conical, 0, 0.3, r, r}, 0}});
  const Aerodynamics flush = rocket({nose, {0.1, {Shape::conical, 0, 0.3, r, r}, 0}});
  EXPECT_NEAR(up.drag(sea_level(mach)).pressure - flush.drag(sea_level(mach)).pressure,
              stagnation_drag(mach) * annulus / reference, 1e-6);
  // A short boattail at the end (gamma 0.5) takes all of the base's drag
  // onto its own face, and none of it while a motor fills the base.
  const Aerodynamics tail = rocket({nose,
                                    {0.1, {Shape::conical, 0, 0.3, r, r}, 0},
                                    {0.4, {Shape::conical, 0, 0.005, r, small}, 0}});
  const double base_cd = base_drag_coefficient(mach);
  const double open = pi * small * small;
  const DragParts coasting = tail.drag(sea_level(mach));
  EXPECT_NEAR(coasting.base, base_cd * open / reference, 1e-12);
  EXPECT_NEAR(coasting.pressure - flush.drag(sea_level(mach)).pressure, base_cd * open / reference,
              1e-12);
  const DragParts burning = tail.drag(sea_level(mach, open));
  EXPECT_NEAR(burning.pressure, flush.drag(sea_level(mach)).pressure, 1e-12);
}

TEST(DesignAerodynamics, TheDesignersCdInPlaceOfAPartsDrag) {
  // Fins whose Cd is given add it in place of their friction and pressure
  // drag, and lift as before; a stage's figure that holds the base too
  // leaves no base drag.
  RocketShape bare = three_fins();
  bare.fins.clear();
  RocketShape given = three_fins();
  given.fins[0].cd_override = 0.1;
  const Aerodynamics a(bare), b(given), c(three_fins());
  for (double m : {0.2, 0.9, 2.0}) {
    EXPECT_NEAR(b.drag(sea_level(m)).total(), a.drag(sea_level(m)).total() + 0.1, 1e-12) << m;
    EXPECT_EQ(b.lift(m).cn_alpha, c.lift(m).cn_alpha) << m;
  }
  RocketShape stage = three_fins();
  stage.designer_cd = 0.4;
  stage.designer_cd_covers_base = true;
  for (BodyComponent& part : stage.body) part.cd_override = 0;
  stage.fins[0].cd_override = 0;
  stage.guides[0].cd_override = 0;
  const DragParts d = Aerodynamics(stage).drag(sea_level(0.3));
  EXPECT_EQ(d.friction, 0);
  EXPECT_EQ(d.base, 0);
  EXPECT_NEAR(d.pressure, 0.4, 1e-15);
}

TEST(DesignAerodynamics, PitchDampingAgainstItsClosedForm) {
  // A 50 cm tube of radius 2 cm with four fins: the tube's cross flow,
  // K 2r (c^4 + (l - c)^4) / 4, and the fins' lift at the angle the rotation
  // adds, CNα_f (x_f - c)^2.
  const double r = 0.02, l = 0.5, cg = 0.3;
  RocketShape s;
  s.body.push_back({0, {Shape::conical, 0, l, r, r}, 0});
  FinSet f;
  f.count = 4;
  f.position_m = 0.42;
  f.body_radius_m = r;
  f.planform = trapezoid_planform(0.08, 0.04, 0.05, 0.04);
  s.fins.push_back(f);
  const Aerodynamics a(s);
  const double area = pi * r * r, d = 2 * r, mach = 0.2;
  const Lift fins = fin_set_lift(f, mach, area);
  const double crossflow = 1.1 * 2 * r * (std::pow(cg, 4) + std::pow(l - cg, 4)) / 4;
  for (double w : {0.5, -2.0, 8.0}) {
    for (double v : {5.0, 60.0}) {
      const PitchDamping got = a.pitch_damping(w, v, cg, mach);
      EXPECT_NEAR(got.body, -crossflow * w * std::fabs(w) / (area * d * v * v), 1e-9) << w << v;
      EXPECT_NEAR(got.fins, -fins.cn_alpha * std::pow(fins.x_m - cg, 2) * w / (v * d), 1e-9)
          << w << v;
      // As a moment, q A_ref d times the coefficient, opposing the rotation.
      const double q = 1.2 / 2 * v * v;
      const double moment = a.pitch_damping_moment_n_m(w, v, 1.2, cg, mach);
      EXPECT_NEAR(moment, got.total() * q * area * d, 1e-12) << w << v;
      EXPECT_LT(moment * w, 0) << w << v;
    }
  }
  EXPECT_NEAR(a.pitch_damping_moment_n_m(2, 0, 1.2, cg, mach), -0.6 * crossflow * 4, 1e-12);
}

TEST(DesignAerodynamics, ShapesThatCannotFlyAreRefusedNamingThePart) {
  struct Case {
    const char* name;
    void (*spoil)(RocketShape&);
    const char* message;
  };
  const Case cases[] = {
      {"no body", [](RocketShape& s) { s.body.clear(); }, "no body"},
      {"a tube of no length", [](RocketShape& s) { s.body[1].outline.length_m = 0; },
       "body component 2: length 0 m"},
      {"a negative radius", [](RocketShape& s) { s.body[1].outline.aft_radius_m = -0.01; },
       "body component 2: aft radius -0.01 m"},
      {"a body of no width",
       [](RocketShape& s) {
         for (BodyComponent& c : s.body) c.outline.fore_radius_m = c.outline.aft_radius_m = 0;
       },
       "largest radius 0 m"},
      {"fins of no span", [](RocketShape& s) { s.fins[0].planform.span_m = 0; },
       "fin set 1: span 0 m"},
      {"no fins in a set", [](RocketShape& s) { s.fins[0].count = 0; }, "fin set 1: count 0"},
      {"a lug of no size", [](RocketShape& s) { s.guides[0].outer_radius_m = 0; },
       "launch guide 1: outer radius 0 m"},
  };
  for (const Case& c : cases) {
    RocketShape s = three_fins();
    c.spoil(s);
    try {
      Aerodynamics a(s);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A rocket with every term the tables hold: a shoulder, a step down, a
// boattail at the end, fins of two finishes, tube fins, a lug and buttons.
RocketShape everything() {
  RocketShape s;
  s.body.push_back({0, {Shape::haack, 0, 0.12, 0, 0.015}, 20e-6});
  s.body.push_back({0.12, {Shape::conical, 0, 0.2, 0.015, 0.015}, paint_m});
  s.body.push_back({0.32, {Shape::ogive, 0.8, 0.04, 0.015, 0.02}, paint_m});
  s.body.push_back({0.36, {Shape::conical, 0, 0.4, 0.02, 0.02}, paint_m});
  s.body.push_back({0.76, {Shape::conical, 0, 0.2, 0.019, 0.019}, paint_m});
  s.body.push_back({0.96, {Shape::conical, 0, 0.03, 0.019, 0.014}, 150e-6});
  FinSet f;
  f.count = 4;
  f.position_m = 0.84;
  f.body_radius_m = 0.019;
  f.planform = trapezoid_planform(0.1, 0.04, 0.07, 0.05);
  f.thickness_m = 0.003;
  f.section = CrossSection::airfoil;
  f.roughness_m = 20e-6;
  s.fins.push_back(f);
  TubeFinSet t;
  t.count = 6;
  t.position_m = 0.5;
  t.length_m = 0.05;
  t.outer_radius_m = 0.008;
  t.thickness_m = 0.0005;
  t.roughness_m = paint_m;
  s.tube_fins.push_back(t);
  s.guides.push_back(launch_lug(0.5, 0.04, 0.003, 0.0025, 1));
  s.guides.push_back(rail_button(0.7, 0.01, 0.006, 2));
  return s;
}

TEST(DesignAerodynamicTable, FastPathWithinItsBoundsOfTheDirectSums) {
  const Aerodynamics a(everything());
  const AerodynamicTable t(a);
  std::mt19937_64 random(20270202);
  std::uniform_real_distribution<double> mach(0, 2.999), log_re(std::log(1e3), std::log(1e9)),
      unit(0, 1), angle(-0.6, 0.6), cg(0.5, 0.7);
  double drag = 0, normal = 0, cp = 0, damping = 0;
  for (int i = 0; i < 30000; ++i) {
    const double m = mach(random);
    const Flow flow{m, std::exp(log_re(random)) / a.length_m(),
                    unit(random) < 0.5 ? 0 : a.base_area_m2() * unit(random)};
    drag = std::max(drag, std::fabs(t.drag(flow).total() / a.drag(flow).total() - 1));
    const Incidence in = incidence(angle(random));
    const NormalForce fast = t.normal_force(m, in), direct = a.normal_force(m, in);
    if (direct.cn != 0) normal = std::max(normal, std::fabs(fast.cn / direct.cn - 1));
    cp = std::max(cp, std::fabs(fast.cp_m - direct.cp_m) / a.length_m());
    const double c = cg(random), w = 20 * angle(random), v = 300 * unit(random);
    const double exact = a.pitch_damping_moment_n_m(w, v, 1.1, c, m);
    if (exact != 0) {
      damping =
          std::max(damping, std::fabs(t.pitch_damping_moment_n_m(w, v, 1.1, c, m) / exact - 1));
    }
  }
  // The drag's error is largest where the fits bend most, below Mach 0.9.
  EXPECT_LT(drag, 1e-4);
  EXPECT_LT(normal, 1e-5);
  EXPECT_LT(cp, 1e-6);
  EXPECT_LT(damping, 1e-5);
}

TEST(DesignAerodynamicTable, BeyondItsGridsTheDirectSumsAnswer) {
  const Aerodynamics a(everything());
  const AerodynamicTable t(a);
  for (const Flow& f :
       {Flow{3.5, 1e7, 0}, Flow{0.5, 5e9, 0}, Flow{0.5, 0, 0}, Flow{0.3, 3e6, 1e-4}}) {
    EXPECT_NEAR(t.drag(f).total(), a.drag(f).total(), 1e-3 * a.drag(f).total()) << f.mach;
  }
  EXPECT_EQ(t.drag(Flow{3.5, 1e7, 0}).total(), a.drag(Flow{3.5, 1e7, 0}).total());
  const Incidence in = incidence(0.1);
  EXPECT_EQ(t.normal_force(4, in).cn, a.normal_force(4, in).cn);
  EXPECT_EQ(t.pitch_damping_moment_n_m(1, 50, 1.2, 2.0, 0.2),
            a.pitch_damping_moment_n_m(1, 50, 1.2, 2.0, 0.2));  // a CG behind the rocket
}

TEST(DesignAerodynamicTable, TheFlightsAerodynamicsFromTheDesign) {
  const auto table = std::make_shared<const AerodynamicTable>(Aerodynamics(three_fins()));
  const FlightAerodynamics aerodynamics(table, 1.1);
  EXPECT_TRUE(aerodynamics.depends_on_mach());
  EXPECT_TRUE(aerodynamics.depends_on_reynolds());
  // The instant's Reynolds number and the exhaust's share of the base, as
  // the flight gives them; times the factor.
  const double motor = pi * 0.009 * 0.009;
  for (double filled : {0.0, 0.5 * motor, motor}) {
    const physical::DragConditions at{0.3, 102, 1.2, 3, 6.9e6, filled};
    EXPECT_EQ(aerodynamics.cd(at), 1.1 * table->drag_coefficient({0.3, 6.9e6, filled})) << filled;
  }
  EXPECT_GT(aerodynamics.cd({0.3, 102, 1.2, 0, 6.9e6, 0}),
            aerodynamics.cd({0.3, 102, 1.2, 3, 6.9e6, motor}));
  // The lift for the margin: the table's, near the direct sums'.
  for (double mach : {0.0, 0.3, 0.95, 1.5, 4.0}) {
    const physical::LiftSlope lift = aerodynamics.lift(mach);
    const Lift direct = table->direct().lift(mach);
    EXPECT_NEAR(lift.cn_alpha, direct.cn_alpha, 1e-4 * direct.cn_alpha) << mach;
    EXPECT_NEAR(lift.cp_m, direct.x_m, 1e-5) << mach;
  }
}

}  // namespace
}  // namespace volo::design
