// A design described as `volo-sim design` tells it: the example's figures
// where a typical 3-fin rocket's lie, the margins and their warnings, the
// drag rows.
#include <gtest/gtest.h>

#include <string>

#include "design/configuration.h"
#include "design/description.h"
#include "design/read.h"
#include "support/design_fixtures.h"

namespace volo::design {
namespace {

// The masses of an 18 mm motor of the C6's size.
const Motor c6_sized{"Estes", "C6", 0.018, 0.07, 0.0244, 0.0124, 1.86, {}};

TEST(DesignDescription, ATypicalThreeFinRocket) {
  // A 24.8 mm body, a 10 cm ogive, a 30 cm tube, three fins of 5 cm: a drag
  // coefficient of 0.5 to 0.7 at Mach 0.1 to 0.3 and a margin of 1.5 to 3
  // calibers are what rockets of this shape have.
  const Design design = read_design(VOLO_SOURCE_DIR "/docs/small-3fin.toml");
  const Description description =
      describe_design(design, default_configuration(design)->id, {c6_sized});
  EXPECT_EQ(description.name, "Small 3-fin");
  EXPECT_DOUBLE_EQ(description.reference_diameter_m, 0.0248);
  EXPECT_GE(description.stability_margin_cal, 1.5);
  EXPECT_LE(description.stability_margin_cal, 3);
  // Burnt out, the CG is further forward: more margin.
  EXPECT_GT(description.burnout_stability_margin_cal, description.stability_margin_cal);
  EXPECT_LT(description.masses.burnt_out.cg_m, description.masses.loaded.cg_m);
  EXPECT_TRUE(description.warnings.empty());
  // Rows from Mach 0.05 to 2 by 0.05, each the sum of its parts.
  ASSERT_EQ(description.drag.size(), 40u);
  EXPECT_DOUBLE_EQ(description.drag.front().mach, 0.05);
  EXPECT_NEAR(description.drag.back().mach, 2, 1e-12);
  for (const DragRow& row : description.drag) {
    EXPECT_NEAR(row.cd, row.friction_cd + row.pressure_cd + row.base_cd, 1e-12);
    if (row.mach > 0.09 && row.mach < 0.31) {
      EXPECT_GE(row.cd, 0.5) << row.mach;
      EXPECT_LE(row.cd, 0.7) << row.mach;
    }
  }
  // Every part with its figures, in order from the nose.
  ASSERT_EQ(description.parts.size(), 11u);
  EXPECT_EQ(description.parts[0].part->name, "Nose cone");
  EXPECT_DOUBLE_EQ(description.parts[1].top_m, 0.1);
}

TEST(DesignDescription, MarginsAndTheirWarnings) {
  // The test rocket with fins of growing span: none, too small, a little
  // small, enough.
  struct Case {
    const char* span;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"", "unstable"}, {"0.02", "unstable"}, {"0.03", "marginal_stability"}, {"0.04", ""}};
  for (const Case& c : cases) {
    const std::string fins =
        *c.span == 0 ? std::string()
                     : std::string(
                           "<trapezoidfinset><name>Fins</name><position type=\"bottom\">0"
                           "</position><fincount>3</fincount><rootchord>0.05</rootchord>"
                           "<tipchord>0.03</tipchord><sweeplength>0.02</sweeplength>"
                           "<thickness>0.002</thickness><height>") +
                           c.span + "</height></trapezoidfinset>";
    const Design design = parse_design(fixtures::rocket_xml(fins), "fins.ork");
    const Description description = describe_design(design, "c6", {c6_sized});
    const std::string warning = description.warnings.empty() ? "" : description.warnings[0];
    EXPECT_EQ(warning, c.warning) << "span " << c.span;
    const double least =
        std::min(description.stability_margin_cal, description.burnout_stability_margin_cal);
    EXPECT_EQ(least < 1, *c.warning != 0) << "span " << c.span;
  }
}

TEST(DesignDescription, ThePartsNotModelledAreWarnedOfToo) {
  const std::string pod =
      "<podset><name>Pod</name><position type=\"top\">0.1</position></podset>"
      "<trapezoidfinset><name>Fins</name><position type=\"bottom\">0</position>"
      "<fincount>3</fincount><rootchord>0.05</rootchord><tipchord>0.03</tipchord>"
      "<height>0.05</height><thickness>0.002</thickness></trapezoidfinset>";
  const Design design = parse_design(fixtures::rocket_xml(pod), "pod.ork");
  const Description description = describe_design(design, "c6", {c6_sized});
  ASSERT_EQ(description.warnings.size(), 1u);
  EXPECT_EQ(description.warnings[0],
            "part 'Pod' (podset) is not modelled: its mass counts, its aerodynamics do not");
}

}  // namespace
}  // namespace volo::design
