// A design turned into what the air sees: the example rocket's parts give
// the same aerodynamics as its geometry written by hand; a two-stage fixture
// with a transition, tube fins, rail buttons and the designer's Cd
// overrides gives each where it belongs, and drops the booster when asked.
#include <gtest/gtest.h>

#include <string>

#include "design/aerodynamics_shape.h"
#include "design/read.h"
#include "tests/support/design_shapes.h"

namespace volo::design {
namespace {

constexpr double pi = 3.14159265358979323846;

TEST(DesignAerodynamicShape, TheExampleRocketAsItsGeometryByHand) {
  const Design design = read_design(VOLO_SOURCE_DIR "/docs/small-3fin.toml");
  const RocketShape got = aerodynamic_shape(design);
  const RocketShape want = testing::small_three_fin_shape();

  ASSERT_EQ(got.body.size(), 2u);
  ASSERT_EQ(got.fins.size(), 1u);
  ASSERT_EQ(got.guides.size(), 1u);
  EXPECT_TRUE(got.tube_fins.empty());
  EXPECT_NEAR(got.fins[0].position_m, 0.35, 1e-12);
  EXPECT_NEAR(got.guides[0].position_m, 0.23, 1e-12);
  const Aerodynamics a(got), b(want);
  EXPECT_NEAR(a.reference_diameter_m(), 0.0248, 1e-12);
  for (double mach : {0.1, 0.3, 0.9, 1.5}) {
    const Flow flow{mach, 5e6, 0};
    EXPECT_NEAR(a.drag(flow).total(), b.drag(flow).total(), 1e-9) << mach;
    EXPECT_NEAR(a.lift(mach).x_m, b.lift(mach).x_m, 1e-9) << mach;
    EXPECT_NEAR(a.lift(mach).cn_alpha, b.lift(mach).cn_alpha, 1e-9) << mach;
  }
}

// Two stages: the sustainer's nose, tube (fins with their own Cd, tube fins,
// two rail buttons) and a shoulder up to the booster's wider tube, whose Cd
// the designer gave for it and its fins together; below, a booster whose
// stage Cd covers all of it.
constexpr const char* two_stages = R"(
name = "Two stages"
[[configuration]]
id = "a"
default = true

[[stage]]
name = "Sustainer"
[[stage.part]]
type = "nosecone"
name = "Nose"
shape = "conical"
length = 80
aftradius = 12
thickness = 1
finish = "polished"
[[stage.part]]
type = "bodytube"
name = "Upper tube"
length = 200
radius = 12
thickness = 0.5
[[stage.part.part]]
type = "trapezoidfinset"
name = "Fins"
position = "bottom"
fincount = 4
rootchord = 40
tipchord = 20
height = 30
sweeplength = 20
thickness = 2
overridecd = 0.05
[[stage.part.part]]
type = "tubefinset"
name = "Tubes"
position = "top"
offset = 20
fincount = 6
length = 30
outerradius = 6
thickness = 0.5
[[stage.part.part]]
type = "railbutton"
name = "Buttons"
position = "middle"
outerdiameter = 10
innerdiameter = 6
height = 8
baseheight = 2
flangeheight = 2
instancecount = 2
instanceseparation = 50
[[stage.part.part]]
type = "innertube"
name = "Motor tube"
position = "bottom"
length = 70
outerradius = 9.5
thickness = 0.5
[stage.part.part.motormount]
[[stage.part.part.motormount.motor]]
configid = "a"
designation = "C6"
diameter = 18
length = 70
[[stage.part]]
type = "transition"
name = "Shoulder"
shape = "conical"
length = 30
foreradius = 12
aftradius = 16
thickness = 1
[[stage.part]]
type = "bodytube"
name = "Interstage"
length = 60
radius = 16
thickness = 0.5
overridecd = 0.2
overridesubcomponentscd = true
[[stage.part.part]]
type = "launchlug"
name = "Lug"
position = "middle"
radius = 3
thickness = 0.5
length = 30

[[stage]]
name = "Booster"
overridecd = 0.3
overridesubcomponentscd = true
[[stage.part]]
type = "bodytube"
name = "Booster tube"
length = 150
radius = 16
thickness = 0.5
[[stage.part.part]]
type = "ellipticalfinset"
name = "Booster fins"
position = "bottom"
fincount = 3
rootchord = 60
height = 50
thickness = 3
[[stage.part.part]]
type = "innertube"
name = "Booster motor tube"
position = "bottom"
length = 70
outerradius = 9.5
thickness = 0.5
[stage.part.part.motormount]
[[stage.part.part.motormount.motor]]
configid = "a"
designation = "C6"
diameter = 18
length = 70
)";

TEST(DesignAerodynamicShape, EveryKindOfPartAndTheDesignersCdWhereItBelongs) {
  const Design design = parse_design(two_stages, "two-stages.toml");
  const RocketShape all = aerodynamic_shape(design);
  ASSERT_EQ(all.body.size(), 5u);
  ASSERT_EQ(all.fins.size(), 2u);
  ASSERT_EQ(all.tube_fins.size(), 1u);
  ASSERT_EQ(all.guides.size(), 2u);
  EXPECT_NEAR(all.reference_radius_m, 0.016, 1e-12);
  // The sustainer's parts in order, the shoulder widening, the booster's
  // tube last.
  EXPECT_NEAR(all.body[2].position_m, 0.28, 1e-12);
  EXPECT_NEAR(all.body[2].outline.aft_radius_m, 0.016, 1e-12);
  EXPECT_NEAR(all.body[4].position_m, 0.37, 1e-12);
  EXPECT_NEAR(all.body[0].roughness_m, roughness_m(Finish::polished), 1e-15);
  // The fins' own Cd; the interstage's, which stands for its lug too; the
  // booster's stage Cd in place of all its parts and its base.
  EXPECT_EQ(all.fins[0].cd_override, 0.05);
  EXPECT_FALSE(all.body[1].cd_override);
  EXPECT_EQ(all.body[3].cd_override, 0.2);
  EXPECT_EQ(all.guides[1].cd_override, 0.0);
  EXPECT_FALSE(all.guides[0].cd_override);
  EXPECT_EQ(all.body[4].cd_override, 0.0);
  EXPECT_EQ(all.fins[1].cd_override, 0.0);
  EXPECT_EQ(all.designer_cd, 0.3);
  EXPECT_TRUE(all.designer_cd_covers_base);
  // The rail buttons' face: the discs at 10 mm, the neck at 6 mm, two of
  // them; the tube fins at 20 mm down the upper tube.
  EXPECT_NEAR(all.guides[0].face_area_m2, 0.01 * 0.004 + 0.006 * 0.004, 1e-15);
  EXPECT_EQ(all.guides[0].count, 2);
  EXPECT_NEAR(all.tube_fins[0].position_m, 0.1, 1e-12);
  // The fins lift and take no friction of their own; the overrides add up.
  const Aerodynamics a(all);
  const DragParts d = a.drag({0.3, 5e6, 0});
  EXPECT_EQ(d.base, 0);
  EXPECT_GT(d.pressure, 0.05 + 0.2 + 0.3);
  EXPECT_GT(a.lift(0.3).cn_alpha, 2 + fin_count_factor(4) * 2);

  // The sustainer alone after separation: its own base, its own fins.
  const RocketShape upper = aerodynamic_shape(design, 1);
  ASSERT_EQ(upper.body.size(), 4u);
  EXPECT_EQ(upper.fins.size(), 1u);
  EXPECT_EQ(upper.designer_cd, 0);
  EXPECT_FALSE(upper.designer_cd_covers_base);
  EXPECT_NEAR(Aerodynamics(upper).drag({0.3, 5e6, 0}).base,
              base_drag_coefficient(0.3) * pi * 0.016 * 0.016 / (pi * 0.016 * 0.016), 1e-12);
}

}  // namespace
}  // namespace volo::design
