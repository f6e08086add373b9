// Masses, CGs and moments of inertia: against the closed forms of a tube, a
// fin set and two masses apart; the designer's overrides; the motors full and
// burnt out.
#include <gtest/gtest.h>

#include <string>

#include "design/error.h"
#include "design/mass.h"
#include "design/read.h"
#include "support/design_fixtures.h"

namespace volo::design {
namespace {

using fixtures::rocket_xml;

constexpr double pi = 3.14159265358979323846;

const PartMass& mass_of(const std::vector<PartMass>& masses, std::string_view name) {
  for (const PartMass& mass : masses) {
    if (mass.part->name == name) return mass;
  }
  throw std::runtime_error("no part " + std::string(name));
}

TEST(DesignMass, TwoMassesApartByTheParallelAxes) {
  MassProperties both{0.2, 0.1, 1e-4};
  both += MassProperties{0.2, 0.3, 1e-4};
  EXPECT_DOUBLE_EQ(both.mass_kg, 0.4);
  EXPECT_DOUBLE_EQ(both.cg_m, 0.2);
  EXPECT_DOUBLE_EQ(both.inertia_kg_m2, 2e-4 + 2 * 0.2 * 0.1 * 0.1);
  // Nothing added to nothing stays nothing, without a division by zero.
  MassProperties none;
  none += MassProperties{};
  EXPECT_EQ(none.mass_kg, 0);
  EXPECT_EQ(none.inertia_kg_m2, 0);
}

TEST(DesignMass, TubeAndFinSetAgainstTheirClosedForms) {
  // Four square-cut rectangular fins, 40 mm along the root, 30 mm out, 2 mm
  // thick, on the 12.5 mm tube.
  const std::string fins =
      "<trapezoidfinset><name>Fins</name><position type=\"bottom\">0</position>"
      "<material type=\"bulk\" density=\"500\">Ply</material><fincount>4</fincount>"
      "<rootchord>0.04</rootchord><tipchord>0.04</tipchord><height>0.03</height>"
      "<thickness>0.002</thickness></trapezoidfinset>";
  const Design design = parse_design(rocket_xml(fins), "fins.ork");
  const std::vector<PartMass> masses = part_masses(design);
  // The tube's wall: m ((R^2 + r^2) / 4 + L^2 / 12) about its middle.
  const PartMass& tube = mass_of(masses, "Tube");
  const double wall = 1000 * pi * (0.0125 * 0.0125 - 0.0115 * 0.0115) * 0.3;
  EXPECT_NEAR(tube.own.mass_kg, wall, 1e-15);
  EXPECT_NEAR(tube.own.cg_m, 0.25, 1e-15);
  EXPECT_NEAR(tube.own.inertia_kg_m2, wall * ((0.0125 * 0.0125 + 0.0115 * 0.0115) / 4 + 0.09 / 12),
              1e-12 * wall);
  // Each fin's points lie r = R + y from the axis, y from 0 to the span:
  // the mean of r^2 is R^2 + R s + s^2 / 3, counted at half over the pitch
  // axes; along the root, c^2 / 12.
  const PartMass& set = mass_of(masses, "Fins");
  const double c = 0.04, s = 0.03, r = 0.0125;
  const double fin = 500 * 0.002 * c * s;
  EXPECT_NEAR(set.own.mass_kg, 4 * fin, 1e-15);
  EXPECT_NEAR(set.own.cg_m, 0.38, 1e-15);
  EXPECT_NEAR(set.own.inertia_kg_m2, 4 * fin * (c * c / 12 + (r * r + r * s + s * s / 3) / 2),
              1e-12);
}

TEST(DesignMass, TheDesignersOverrides) {
  // A coupler overridden alone, a bulkhead overridden with what it holds,
  // and a pair of stages, one overridden whole.
  const std::string parts =
      "<tubecoupler><name>Coupler</name><position type=\"top\">0</position>"
      "<material type=\"bulk\" density=\"1000\">C</material><length>0.04</length>"
      "<outerradius>auto</outerradius><thickness>0.001</thickness>"
      "<overridemass>0.006</overridemass><overridecg>0.01</overridecg>"
      "<subcomponents><masscomponent><name>Inside</name><position type=\"top\">0</position>"
      "<mass>0.002</mass><packedlength>0.02</packedlength></masscomponent></subcomponents>"
      "</tubecoupler>"
      "<bulkhead><name>Bay</name><position type=\"top\">0.1</position>"
      "<material type=\"bulk\" density=\"1000\">C</material><length>0.01</length>"
      "<outerradius>auto</outerradius><overridemass>0.02</overridemass>"
      "<overridesubcomponentsmass>true</overridesubcomponentsmass>"
      "<overridecg>0.05</overridecg><overridesubcomponentscg>true</overridesubcomponentscg>"
      "<subcomponents><masscomponent><name>Battery</name><position type=\"top\">0</position>"
      "<mass>0.03</mass><packedlength>0.02</packedlength></masscomponent></subcomponents>"
      "</bulkhead>";
  const Design design = parse_design(rocket_xml(parts), "overrides.ork");
  const std::vector<PartMass> masses = part_masses(design);
  // The coupler alone: its own figures replaced, its child's kept.
  const PartMass& coupler = mass_of(masses, "Coupler");
  EXPECT_DOUBLE_EQ(coupler.own.mass_kg, 0.006);
  EXPECT_DOUBLE_EQ(coupler.own.cg_m, 0.11);
  EXPECT_DOUBLE_EQ(coupler.assembly.mass_kg, 0.008);
  EXPECT_DOUBLE_EQ(coupler.assembly.cg_m, (0.006 * 0.11 + 0.002 * 0.11) / 0.008);
  // The bay: the override stands for the bulkhead and the battery together.
  const PartMass& bay = mass_of(masses, "Bay");
  EXPECT_DOUBLE_EQ(bay.assembly.mass_kg, 0.02);
  EXPECT_DOUBLE_EQ(bay.assembly.cg_m, 0.25);
  EXPECT_GT(bay.own.mass_kg, 0.0);
  EXPECT_DOUBLE_EQ(mass_of(masses, "Battery").own.mass_kg, 0.03);
  // The rocket counts the assemblies: the battery's 30 g are in the bay's
  // 20 g.
  double sum = 0;
  for (const Part& part : design.stages[0].parts)
    sum += mass_of(masses, part.name).assembly.mass_kg;
  EXPECT_NEAR(dry_mass(design).mass_kg, sum, 1e-15);

  // A stage's override is its whole mass.
  std::string xml = rocket_xml();
  xml.replace(xml.find("<name>Sustainer</name>"), 22,
              "<name>Sustainer</name><overridemass>0.1</overridemass><overridecg>0.2</overridecg>");
  const MassProperties stage = stage_mass(parse_design(xml, "stage.ork"), 0);
  EXPECT_DOUBLE_EQ(stage.mass_kg, 0.1);
  EXPECT_DOUBLE_EQ(stage.cg_m, 0.2);
}

TEST(DesignMass, MotorsFullAndBurntOut) {
  // A cluster of two 24 mm motors in one mount and one 18 mm in another.
  std::string xml = rocket_xml(
      "<innertube><name>Pair</name><position type=\"bottom\">0</position><length>0.07</length>"
      "<outerradius>0.0125</outerradius><thickness>0.0005</thickness>"
      "<clusterconfiguration>double</clusterconfiguration><clusterscale>1</clusterscale>"
      "<motormount><overhang>0.01</overhang><motor configid=\"c6\"><designation>D12</designation>"
      "<diameter>0.024</diameter><length>0.07</length><delay>5</delay></motor></motormount>"
      "</innertube>");
  const Design design = parse_design(xml, "cluster.ork");
  const std::vector<MotorPlace> places = motor_places(design, "c6");
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1].count, 2);
  EXPECT_DOUBLE_EQ(places[1].aft_m, 0.41);
  // Tubes of 12.5 mm touching side by side: centres 12.5 mm from the axis.
  EXPECT_DOUBLE_EQ(places[1].offset_squared_m2, 0.0125 * 0.0125);

  Motor c6{"Estes", "C6", 0.018, 0.07, 0.0244, 0.0124, 1.86, {}};
  Motor d12{"Estes", "D12", 0.024, 0.07, 0.044, 0.021, 1.6, {}};
  const MassSummary summary = mass_summary(design, places, {c6, d12});
  const double dry = summary.dry.mass_kg;
  EXPECT_DOUBLE_EQ(summary.loaded.mass_kg, dry + 0.0244 + 2 * 0.044);
  EXPECT_DOUBLE_EQ(summary.burnt_out.mass_kg, dry + 0.012 + 2 * 0.023);
  // Each motor's CG at its middle: 35 mm ahead of its aft end.
  const double loaded_cg =
      (dry * summary.dry.cg_m + 0.0244 * 0.37 + 2 * 0.044 * 0.375) / summary.loaded.mass_kg;
  EXPECT_NEAR(summary.loaded.cg_m, loaded_cg, 1e-15);
  EXPECT_GT(summary.loaded.inertia_kg_m2, summary.burnt_out.inertia_kg_m2);

  // A motor file's own CG against the propellant left, between its points.
  Motor curved = c6;
  curved.mass_curve = {{0, 0.0124, 0.030}, {1, 0.006, 0.034}, {1.86, 0, 0.040}};
  EXPECT_DOUBLE_EQ(motor_mass(places[0], curved, 0.0124).cg_m, 0.405 - 0.07 + 0.030);
  EXPECT_NEAR(motor_mass(places[0], curved, 0.003).cg_m, 0.335 + 0.037, 1e-15);
  EXPECT_DOUBLE_EQ(motor_mass(places[0], curved, 0).cg_m, 0.335 + 0.040);
}

TEST(DesignMass, AMotorMustFitItsMount) {
  // The mount: 70 mm of tube, 18 mm inside, and 5 mm of overhang.
  const Design design = parse_design(rocket_xml(), "fit.ork");
  const MotorPlace place = motor_places(design, "c6").at(0);
  struct Case {
    double diameter_m;
    double length_m;
    const char* error;  // empty: it fits
  };
  const Case cases[] = {
      {0.018, 0.075, ""},
      {0.013, 0.045, ""},
      {0.024, 0.07,
       "fit.ork: motor M does not fit part 'Mount' (innertube): its diameter 24 mm is wider than "
       "the tube's inside, 18 mm"},
      {0.018, 0.095,
       "fit.ork: motor M does not fit part 'Mount' (innertube): its length 95 mm is longer than "
       "the tube with its overhang, 75 mm"},
  };
  for (const Case& c : cases) {
    const Motor motor{"", "M", c.diameter_m, c.length_m, 0.02, 0.01, 1, {}};
    std::string error;
    try {
      check_motor_fits(design, place, motor);
    } catch (const DesignError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace volo::design
