// The project's own design file: a design written in TOML reads back the
// same, its units are the designer's (mm, g, g/cm^3, ...), and the example in
// docs/ reads.
#include <gtest/gtest.h>

#include <string>

#include "design/configuration.h"
#include "design/error.h"
#include "design/mass.h"
#include "design/read.h"
#include "design/toml_format.h"
#include "support/design_fixtures.h"

namespace volo::design {
namespace {

// A two-stage design with every kind of part and setting: a booster with a
// cluster of three, overrides on the stage and the parts, a custom
// reference, a stored simulation.
std::string two_stage_xml() {
  // The booster added below refers to the configuration ids c6 and a8 without defining them, so
  // they have to match the ones the fixture's rocket declares.
  std::string xml = fixtures::rocket_xml(
      fixtures::every_part_xml(), fixtures::every_stage_part_xml(),
      "<referencetype>custom</referencetype><customreference>0.03</customreference>",
      R"(<simulation><name>Hot day</name><conditions><configid>c6</configid>
      <launchrodlength>1.2</launchrodlength><launchrodangle>3</launchrodangle>
      <windaverage>2.5</windaverage><launchaltitude>300</launchaltitude>
      <atmosphere model="extendedisa"><basetemperature>305.15</basetemperature>
      <basepressure>97500</basepressure></atmosphere></conditions>
      <flightdata maxaltitude="280.5" maxvelocity="91.2" timetoapogee="7.1"/></simulation>)");
  // The automatic radius, the 3-ring cluster, the motor without a delay and the per-configuration
  // separation and ignition each put a setting other than a plain number through the round trip.
  const std::string booster = R"(
      <stage><name>Booster</name><separationevent>burnout</separationevent>
        <separationdelay>0.2</separationdelay><overridemass>0.05</overridemass>
        <separationconfiguration configid="a8"><separationevent>ejection</separationevent></separationconfiguration>
        <subcomponents><bodytube><name>Booster tube</name><length>0.15</length><radius>auto</radius>
          <thickness>0.001</thickness><material type="bulk" density="680">Card</material><subcomponents>
          <innertube><name>Cluster</name><position type="bottom">0</position><length>0.07</length>
            <outerradius>0.0095</outerradius><thickness>0.0005</thickness>
            <clusterconfiguration>3-ring</clusterconfiguration><clusterscale>1.1</clusterscale>
            <motormount><overhang>0.01</overhang><ignitionevent>launch</ignitionevent>
              <motor configid="c6"><manufacturer>Estes</manufacturer><designation>D12</designation>
                <diameter>0.024</diameter><length>0.07</length><delay>none</delay></motor>
              <ignitionconfiguration configid="c6"><ignitionevent>launch</ignitionevent><ignitiondelay>0.5</ignitiondelay></ignitionconfiguration>
            </motormount></innertube>
          </subcomponents></bodytube></subcomponents></stage>
)";
  // This matches the close of the rocket's own list of stages, so the booster lands after the
  // existing stage as its sibling. The match is on exact indentation: if the fixture's layout
  // changes, find returns npos and insert throws std::out_of_range.
  const std::string end = "    </subcomponents>\n  </rocket>";
  xml.insert(xml.find(end), booster);
  return xml;
}

// Lines and the file's name are where a design came from, not what it is.
void forget_sources(std::vector<Part>& parts) {
  for (Part& part : parts) {
    part.line = 0;
    // Parts nest to any depth, and a line number left on one inner part would make two equal
    // designs compare as different.
    forget_sources(part.children);
  }
}
// Takes the design by value, so the caller's copy keeps its lines and source for later checks and
// messages.
Design without_sources(Design design) {
  design.source.clear();
  for (Stage& stage : design.stages) {
    stage.line = 0;
    forget_sources(stage.parts);
  }
  return design;
}

TEST(DesignToml, WrittenAndReadBackTheSameDesign) {
  const Design original = parse_design(two_stage_xml(), "every.ork");
  // Stops here if the booster was not read as a stage of its own, since the comparisons below
  // would then pass without covering it.
  ASSERT_EQ(original.stages.size(), 2u);
  const std::string text = write_toml(original);
  // Read from the written text alone, so whatever the writer leaves out shows up as a difference
  // from the original.
  const Design back = parse_design(text, "every.toml");
  EXPECT_TRUE(back.warnings == original.warnings);
  EXPECT_TRUE(without_sources(back) == without_sources(original)) << text;
  // The figures, bit for bit: the masses of every part, the stages', and with
  // the motors.
  const std::vector<PartMass> before = part_masses(original);
  const std::vector<PartMass> after = part_masses(back);
  // Has to be an ASSERT: the loop indexes both lists by the size of the first.
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // EXPECT_EQ on doubles is exact, where EXPECT_DOUBLE_EQ would accept a few units in the last
    // place. A length or mass must therefore survive the change to the file's units and back
    // without any rounding drift.
    EXPECT_EQ(before[i].assembly.mass_kg, after[i].assembly.mass_kg) << before[i].part->name;
    EXPECT_EQ(before[i].assembly.cg_m, after[i].assembly.cg_m) << before[i].part->name;
    EXPECT_EQ(before[i].assembly.inertia_kg_m2, after[i].assembly.inertia_kg_m2);
    EXPECT_EQ(before[i].part->top_m, after[i].part->top_m) << before[i].part->name;
  }
  EXPECT_EQ(dry_mass(back).cg_m, dry_mass(original).cg_m);
  // The booster's motor shows as 3xD12-P: 3 from the 3-ring cluster, P from the delay "none".
  EXPECT_EQ(configuration_name(back, back.configurations[0]), "[C6-5; 3xD12-P]");
  // Written again, the same text.
  EXPECT_EQ(write_toml(back), text);
}

TEST(DesignToml, SizesInMillimetresAndGrams) {
  // Values here are in the file's units, while the checks below expect SI. The tube's automatic
  // radius depends on the nose coming directly before it.
  const std::string text = R"(
name = "Units"
[[configuration]]
id = "one"
[[stage]]
[[stage.part]]
type = "nosecone"
length = 80
aftradius = 12.5
filled = true
material = { name = "Wood", type = "bulk", density = 0.5 }
[[stage.part]]
type = "bodytube"
name = "Tube"
length = 250.5
radius = "auto"
thickness = 0.5
overridemass = 12
overridecg = 100
[stage.part.motormount]
overhang = 4
[[stage.part.motormount.motor]]
configid = "one"
designation = "B4"
delay = 4
[[stage.part.part]]
type = "parachute"
diameter = 300
material = { type = "surface", density = 40 }
[[simulation]]
name = "Warm"
configid = "one"
launchtemperature = 30
launchpressure = 990
)";
  const Design design = parse_design(text, "units.toml");
  const Part& nose = design.stages[0].parts[0];
  const Part& tube = design.stages[0].parts[1];
  EXPECT_DOUBLE_EQ(nose.as<Body>().length_m, 0.08);
  // Bulk density is scaled up by 1000: 0.5 g/cm^3 is 500 kg/m^3.
  EXPECT_DOUBLE_EQ(nose.material.density, 500);
  EXPECT_DOUBLE_EQ(tube.as<Body>().length_m, 0.2505);
  EXPECT_DOUBLE_EQ(tube.as<Body>().fore_radius.value_m, 0.0125);  // auto: the nose's
  EXPECT_DOUBLE_EQ(*tube.overrides.mass_kg, 0.012);
  EXPECT_DOUBLE_EQ(*tube.overrides.cg_m, 0.1);
  EXPECT_DOUBLE_EQ(tube.mount->overhang_m, 0.004);
  // Surface density goes the other way, divided by 1000: 40 g/m^2 is 0.04 kg/m^2. The material's
  // type therefore decides the conversion.
  EXPECT_DOUBLE_EQ(tube.children[0].material.density, 0.04);
  // Celsius in the file, kelvin in the design: 30 + 273.15 = 303.15.
  EXPECT_DOUBLE_EQ(*design.simulations[0].conditions.temperature_k, 303.15);
  // Pressure is written in hectopascals: 990 * 100 = 99000 Pa.
  EXPECT_DOUBLE_EQ(*design.simulations[0].conditions.pressure_pa, 99000);
  const std::vector<PartMass> masses = part_masses(design);
  EXPECT_DOUBLE_EQ(masses[1].own.mass_kg, 0.012);
  // The override is measured from the tube's own front, the result from the nose tip: 0.08 m of
  // nose plus 0.1 m gives 0.18 m.
  EXPECT_DOUBLE_EQ(masses[1].own.cg_m, 0.18);
  EXPECT_TRUE(design.warnings.empty());
}

TEST(DesignToml, UnknownKeysAreNamedNotLost) {
  const std::string text = R"([[configuration]]
id = "one"
[[stage]]
[[stage.part]]
type = "bodytube"
name = "Tube"
length = 300
radius = 12
lenght = 301
[stage.part.motormount]
[[stage.part.motormount.motor]]
configid = "one"
designation = "B4"
)";
  const Design design = parse_design(text, "typo.toml");
  // An unknown key is only a warning and the design still loads. ASSERT guards the index on the
  // next line.
  ASSERT_EQ(design.warnings.size(), 1u);
  EXPECT_EQ(design.warnings[0], "line 9: part 'Tube' (bodytube): unknown key 'lenght' ignored");
}

TEST(DesignToml, TheExampleInDocsReads) {
  // VOLO_SOURCE_DIR must be a string literal, because it is joined to the path at compile time.
  const Design design = read_design(VOLO_SOURCE_DIR "/docs/small-3fin.toml");
  EXPECT_EQ(design.name, "Small 3-fin");
  EXPECT_DOUBLE_EQ(design.length_m, 0.4);
  EXPECT_TRUE(design.warnings.empty());
  // Its nose is matched to the 24.8 mm tube, its rings to the motor tube.
  EXPECT_DOUBLE_EQ(design.stages[0].parts[0].as<Body>().aft_radius.value_m, 0.0124);
  // The lookup is given the name in brackets, yet the id it finds has none. The result is held by
  // reference, so the design has to stay alive while it is used.
  const Configuration& configuration = find_configuration(design, "[c6-5]");
  EXPECT_EQ(configuration.id, "c6-5");
  const std::vector<MotorPlace> places = motor_places(design, configuration.id);
  ASSERT_EQ(places.size(), 1u);
  // The motor ends 5 mm behind the 0.4 m airframe: 0.4 + 0.005 = 0.405.
  EXPECT_DOUBLE_EQ(places[0].aft_m, 0.405);
  EXPECT_EQ(find_simulation(design, "calm day").configuration_id, "c6-5");
}

}  // namespace
}  // namespace volo::design
