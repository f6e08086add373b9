// Reading designs: every kind of part from a small file the test writes, the
// layout of positions and "auto" radii, the motors and stored simulations,
// the containers, and the bad inputs, each a one-line error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "design/error.h"
#include "design/layout.h"
#include "design/mass.h"
#include "design/profile.h"
#include "design/read.h"
#include "support/design_fixtures.h"

namespace volo::design {
namespace {

using fixtures::rocket_xml;

constexpr double pi = 3.14159265358979323846;

// The second argument is the design's file name; messages about the design begin with it, so a
// test needs no file on disk to get one.
Design parse(const std::string& xml) { return parse_design(xml, "test.ork"); }

// Walks the whole tree, nested parts included, and returns a pointer into the design itself, so
// the design must outlive it. An unknown name gives null. The walk does not stop at a match: of
// two parts with one name, the last visited is returned.
const Part* find_part(const Design& design, std::string_view name) {
  const Part* found = nullptr;
  for_each_part(design, [&](const Part& part, int) {
    if (part.name == name) found = &part;
  });
  return found;
}

// A part inside the body tube, its top 5 cm below the tube's (0.15 m from the
// nose tip), of a material of 1000 in its kind's unit.
std::string tube_part(std::string_view element, std::string_view fields,
                      std::string_view material = "bulk") {
  // A string_view cannot be joined with + to a literal, so the element's name is copied into a
  // string first. It is needed twice, for the opening and the closing tag.
  std::string name(element);
  return "<" + name + "><name>Part</name><position type=\"top\">0.05</position>" +
         "<material type=\"" + std::string(material) + "\" density=\"1000\">M</material>" +
         std::string(fields) + "</" + name + ">\n";
}

// The volume of a hollow cylinder in cubic metres, from its two radii, not diameters. Multiplied
// by a density of 1000 it gives the mass in kilograms: 0.003, 0.0025 and 0.03 give 2.6e-7 m^3, or
// 0.26 g.
double tube_wall(double outer, double inner, double length) {
  return pi * (outer * outer - inner * inner) * length;
}

// Each case puts one part in the same rocket and compares its own mass and CG with figures worked
// out by hand. The CG is the part's top, 0.15 m, plus the distance of its centroid behind that
// top.
TEST(DesignRead, EveryKindOfPartWithItsMassAndCg) {
  // The trapezoid's centroid behind its root's leading edge:
  // (Cr^2 + Cr Ct + Ct^2 + Xt (Cr + 2 Ct)) / (3 (Cr + Ct)).
  const double cr = 0.05, ct = 0.03, s = 0.04, xt = 0.02;
  // With these figures: (0.0049 + 0.02 * 0.11) / 0.24 = 0.0071 / 0.24, or 29.6 mm behind the
  // root's leading edge.
  const double trapezoid_x = (cr * cr + cr * ct + ct * ct + xt * (cr + 2 * ct)) / (3 * (cr + ct));
  // Three fins of 2 mm sheet, each of area (0.05 + 0.03) / 2 * 0.04 = 0.0016 m^2, weigh 9.6 g
  // together.
  const double trapezoid_mass = 3 * 1000 * 0.002 * (cr + ct) / 2 * s;
  // The same trapezoid drawn point by point: the tip runs from x = 0.02 to 0.05 at y = 0.04, a
  // sweep of 20 mm and a tip chord of 30 mm. The freeform set must therefore give the mass and CG
  // of the trapezoidal one.
  const std::string trapezoid_points =
      "<finpoints><point x=\"0\" y=\"0\"/><point x=\"0.02\" y=\"0.04\"/>"
      "<point x=\"0.05\" y=\"0.04\"/><point x=\"0.05\" y=\"0\"/></finpoints>";
  struct Case {
    std::string xml;
    PartKind kind;
    double mass_kg;
    double cg_m;  // from the nose tip
  };
  // Where a part comes in several copies, the mass is that of the whole set: the 3-ring cluster
  // counts three tubes. The two lugs 0.1 m apart have their common CG half that distance behind
  // the first one's middle: 0.15 + 0.015 + 0.05 = 0.215. The rail button gives no length, so its
  // diameter serves as one and its CG lies 5 mm behind its top. Recovery gear is weighed by its
  // cloth and cord but balanced at the middle of its packed length: the streamer is 0.05 * 1.0 *
  // 0.05 = 2.5 g, at 0.15 + 0.015.
  const Case cases[] = {
      {tube_part("trapezoidfinset",
                 "<fincount>3</fincount><rootchord>0.05</rootchord>"
                 "<tipchord>0.03</tipchord><height>0.04</height>"
                 "<sweeplength>0.02</sweeplength><thickness>0.002</thickness>"),
       PartKind::trapezoid_fin_set, trapezoid_mass, 0.15 + trapezoid_x},
      {tube_part("freeformfinset",
                 "<fincount>3</fincount><thickness>0.002</thickness>" + trapezoid_points),
       PartKind::freeform_fin_set, trapezoid_mass, 0.15 + trapezoid_x},
      {tube_part("ellipticalfinset",
                 "<fincount>4</fincount><rootchord>0.06</rootchord>"
                 "<height>0.03</height><thickness>0.003</thickness>"),
       PartKind::elliptical_fin_set, 4 * 1000 * 0.003 * pi * 0.06 * 0.03 / 4, 0.18},
      {tube_part("tubefinset",
                 "<fincount>6</fincount><length>0.05</length>"
                 "<outerradius>0.005</outerradius><thickness>0.0005</thickness>"),
       PartKind::tube_fin_set, 6 * 1000 * tube_wall(0.005, 0.0045, 0.05), 0.175},
      {tube_part("launchlug",
                 "<radius>0.003</radius><thickness>0.0005</thickness>"
                 "<length>0.03</length><instancecount>2</instancecount>"
                 "<instanceseparation>0.1</instanceseparation>"),
       PartKind::launch_lug, 2 * 1000 * tube_wall(0.003, 0.0025, 0.03), 0.15 + 0.015 + 0.05},
      {tube_part("railbutton", "<outerdiameter>0.01</outerdiameter><height>0.008</height>"),
       PartKind::rail_button, 1000 * pi * 0.005 * 0.005 * 0.008, 0.155},
      {tube_part("innertube",
                 "<length>0.07</length><outerradius>0.005</outerradius>"
                 "<thickness>0.001</thickness>"
                 "<clusterconfiguration>3-ring</clusterconfiguration>"),
       PartKind::inner_tube, 3 * 1000 * tube_wall(0.005, 0.004, 0.07), 0.185},
      // "auto": the body tube's inside, 12.5 - 1 mm.
      {tube_part("tubecoupler",
                 "<length>0.04</length><outerradius>auto</outerradius>"
                 "<thickness>0.001</thickness>"),
       PartKind::tube_coupler, 1000 * tube_wall(0.0115, 0.0105, 0.04), 0.17},
      {tube_part("centeringring",
                 "<length>0.003</length><outerradius>auto</outerradius>"
                 "<innerradius>0.004</innerradius>"),
       PartKind::centering_ring, 1000 * tube_wall(0.0115, 0.004, 0.003), 0.1515},
      {tube_part("bulkhead", "<length>0.005</length><outerradius>0.011</outerradius>"),
       PartKind::bulkhead, 1000 * pi * 0.011 * 0.011 * 0.005, 0.1525},
      {tube_part("engineblock",
                 "<length>0.005</length><outerradius>0.009</outerradius>"
                 "<thickness>0.003</thickness>"),
       PartKind::engine_block, 1000 * tube_wall(0.009, 0.006, 0.005), 0.1525},
      {tube_part("masscomponent",
                 "<mass>0.005</mass><packedlength>0.02</packedlength>"
                 "<packedradius>0.01</packedradius>"),
       PartKind::mass_component, 0.005, 0.16},
      // Canopy 0.05 kg/m^2 over pi 0.3^2 / 4, six lines of 0.3 m at 1 g/m.
      {"<parachute><name>Part</name><position type=\"top\">0.05</position>"
       "<material type=\"surface\" density=\"0.05\">Nylon</material><packedlength>0.04"
       "</packedlength><packedradius>0.01</packedradius><diameter>0.3</diameter>"
       "<linecount>6</linecount><linelength>0.3</linelength><linematerial type=\"line\" "
       "density=\"0.001\">Line</linematerial></parachute>",
       PartKind::parachute, 0.05 * pi * 0.09 / 4 + 6 * 0.3 * 0.001, 0.17},
      {"<streamer><name>Part</name><position type=\"top\">0.05</position>"
       "<material type=\"surface\" density=\"0.05\">Film</material><packedlength>0.03"
       "</packedlength><striplength>1.0</striplength><stripwidth>0.05</stripwidth></streamer>",
       PartKind::streamer, 0.0025, 0.165},
      {"<shockcord><name>Part</name><position type=\"top\">0.05</position>"
       "<material type=\"line\" density=\"0.002\">Cord</material><packedlength>0.02"
       "</packedlength><cordlength>0.5</cordlength></shockcord>",
       PartKind::shock_cord, 0.001, 0.16},
  };
  for (const Case& c : cases) {
    // The cases share the same assertions, so a failure's line number does not tell which one
    // failed; the trace adds its XML to the message.
    SCOPED_TRACE(c.xml);
    const Design design = parse(rocket_xml(c.xml));
    const Part* part = find_part(design, "Part");
    // An ASSERT ends the test here, since the lines below read through the pointer.
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->kind, c.kind);
    EXPECT_TRUE(part->modelled);
    for (const PartMass& mass : part_masses(design)) {
      // Masses are matched to parts by address, not by name, so the pointer and the masses must
      // come from the same design object.
      if (mass.part != part) continue;
      // The relative term lets the tolerance grow with the mass; the absolute one keeps it above
      // zero for the lightest parts.
      EXPECT_NEAR(mass.own.mass_kg, c.mass_kg, 1e-12 + 1e-9 * c.mass_kg);
      EXPECT_NEAR(mass.own.cg_m, c.cg_m, 1e-12);
      // Only the sign is checked here, for the kinds differ too much in their formulas; the mass
      // tests hold the inertia of a tube and of a fin set to closed forms.
      EXPECT_GE(mass.own.inertia_kg_m2, 0);
    }
    // A kind the reader knows must not leave a warning behind, even when its mass comes out right.
    EXPECT_TRUE(design.warnings.empty());
  }
}

TEST(DesignRead, BodiesOfEveryShapeWithShoulders) {
  // Filled noses weigh their solid; a transition with a capped shoulder
  // weighs its wall and the shoulder's tube and disc too.
  for (const char* shape : {"conical", "ogive", "ellipsoid", "power", "parabolic", "haack"}) {
    std::string xml = rocket_xml();
    const std::string cone = "<shape>conical</shape>";
    // The first conical shape in the fixture is the nose's. Were that text to go from the fixture,
    // find would return npos and replace would throw, so the loop cannot quietly test an unchanged
    // nose. One parameter of 0.5 is given to each of the shapes, whether or not its curve uses it.
    xml.replace(xml.find(cone), cone.size(),
                std::string("<shape>") + shape + "</shape><shapeparameter>0.5</shapeparameter>" +
                    "<filled>true</filled>");
    const Design design = parse(xml);
    const Part& nose = design.stages[0].parts[0];
    ASSERT_EQ(nose.kind, PartKind::nose_cone) << shape;
    EXPECT_EQ(shape_name(nose.as<Body>().shape), shape);
    // The masses come in the order of the parts, from the nose back, so index 0 here is the same
    // part as parts[0] above.
    const MassProperties mass = part_masses(design)[0].own;
    // The expected volume is integrated from the outline just read, so this checks the reading and
    // the filled flag; the integrals themselves are held to closed forms in the profile tests.
    const double volume = solid_of(outline_of(nose.as<Body>())).volume_m3;
    EXPECT_NEAR(mass.mass_kg, 1000 * volume, 1e-12) << shape;
  }
  // The fore radius is left to be found, the aft one given. The shoulder's outer radius, 11.5 mm,
  // is the tube's inside, 12.5 - 1 mm.
  const std::string transition =
      "<transition><name>Boattail</name><material type=\"bulk\" density=\"1000\">P</material>"
      "<length>0.03</length><thickness>0.001</thickness><shape>conical</shape>"
      "<foreradius>auto</foreradius><aftradius>0.01</aftradius>"
      "<foreshoulderradius>0.0115</foreshoulderradius><foreshoulderlength>0.02"
      "</foreshoulderlength><foreshoulderthickness>0.001</foreshoulderthickness>"
      "<foreshouldercapped>true</foreshouldercapped></transition>\n";
  const Design design = parse(rocket_xml("", transition));
  const Part* boattail = find_part(design, "Boattail");
  ASSERT_NE(boattail, nullptr);
  // "auto" takes the tube's radius ahead of it; it follows the tube.
  EXPECT_DOUBLE_EQ(boattail->as<Body>().fore_radius.value_m, 0.0125);
  // The nose takes 0.1 m and the tube 0.3 m, so the transition starts at 0.4 and ends at 0.43. Its
  // 20 mm shoulder reaches forward into the tube and adds nothing to the length.
  EXPECT_DOUBLE_EQ(boattail->top_m, 0.4);
  EXPECT_DOUBLE_EQ(design.length_m, 0.43);
  const Outline outline = outline_of(boattail->as<Body>());
  const double wall = 1000 * shell_of(outline, 0.001).volume_m3;
  // The cap is a disc of the shoulder's inner radius, 10.5 mm, so it fills the bore without
  // counting the wall twice. Tube and disc come to 1.73 g.
  const double shoulder = 1000 * (tube_wall(0.0115, 0.0105, 0.02) + pi * 0.0105 * 0.0105 * 0.001);
  for (const PartMass& mass : part_masses(design)) {
    if (mass.part == boattail) {
      EXPECT_NEAR(mass.own.mass_kg, wall + shoulder, 1e-12);
    }
  }
}

TEST(DesignRead, PositionsFromTheNoseTip) {
  // Each kind of position on the 30 cm tube, whose top is 0.1 m from the tip;
  // each part 2 cm long.
  struct Case {
    const char* position;
    double top_m;
  };
  // The tube runs from 0.1 to 0.4 m. "middle" sets middle on middle, then shifts: 0.25 - 0.01 +
  // 0.01 = 0.25. "bottom" sets aft end on aft end, so the part's own length comes off too: 0.4 -
  // 0.02 - 0.01 = 0.37. "absolute" counts from the nose tip and ignores the parent; "after" starts
  // where the parent ends.
  const Case cases[] = {{"<position type=\"top\">0.01</position>", 0.11},
                        {"<position type=\"middle\">0.01</position>", 0.25},
                        {"<position type=\"bottom\">-0.01</position>", 0.37},
                        {"<position type=\"absolute\">0.2</position>", 0.2},
                        {"<position type=\"after\">0.0</position>", 0.4},
                        // newer files say it twice; <axialoffset> is read first
                        {"<axialoffset method=\"top\">0.03</axialoffset>"
                         "<position type=\"top\">0.03</position>",
                         0.13}};
  for (const Case& c : cases) {
    const std::string part = std::string("<masscomponent><name>Part</name>") + c.position +
                             "<mass>0.001</mass><packedlength>0.02</packedlength></masscomponent>";
    const Design design = parse(rocket_xml(part));
    EXPECT_NEAR(find_part(design, "Part")->top_m, c.top_m, 1e-15) << c.position;
  }
}

TEST(DesignRead, AutoRadiiFromTheNeighboursAndTheInside) {
  // A tube left "auto" between the nose and a tail; a centering ring whose
  // hole fits the motor tube it overlaps; an engine block inside the tube.
  std::string xml = rocket_xml(
      "<centeringring><name>Ring</name><position type=\"bottom\">-0.01</position>"
      "<length>0.002</length><outerradius>auto</outerradius><innerradius>auto</innerradius>"
      "</centeringring>",
      "<bodytube><name>Tail</name><length>0.1</length><radius>auto</radius></bodytube>");
  const std::string block =
      "<subcomponents><engineblock><name>Block</name><position type=\"top\">0</position>"
      "<length>0.005</length><outerradius>auto</outerradius><thickness>0.003</thickness>"
      "</engineblock></subcomponents></innertube>";
  // The block is put in before the first closing tag of an inner tube, which makes it a child of
  // the motor tube and not of the body tube.
  xml.replace(xml.find("</innertube>"), std::string("</innertube>").size(), block);
  const std::string radius = "<radius>0.0125</radius>";
  // Now neither the tube nor the tail states a radius. The nose's base is the one figure left, and
  // it has to pass through the tube to reach the tail.
  xml.replace(xml.find(radius), radius.size(), "<radius>auto</radius>");
  const Design design = parse(xml);
  EXPECT_DOUBLE_EQ(find_part(design, "Tube")->as<Body>().fore_radius.value_m, 0.0125);
  EXPECT_DOUBLE_EQ(find_part(design, "Tail")->as<Body>().aft_radius.value_m, 0.0125);
  const Ring& ring = find_part(design, "Ring")->as<Ring>();
  // The ring lies from 0.388 to 0.39 m, within the motor tube's last 70 mm before 0.4 m. Outside
  // it takes the body tube's inner radius, and its hole takes the motor tube's outer radius, 9.5
  // mm.
  EXPECT_DOUBLE_EQ(ring.outer_radius.value_m, 0.0115);
  EXPECT_DOUBLE_EQ(ring.inner_radius.value_m, 0.0095);
  // The block's parent is the motor tube, so "auto" means that tube's inside, 9 mm, and not the
  // body tube's 11.5 mm.
  EXPECT_DOUBLE_EQ(find_part(design, "Block")->as<Ring>().outer_radius.value_m, 0.009);
  EXPECT_DOUBLE_EQ(design.length_m, 0.5);
}

TEST(DesignRead, TheReferenceDiameter) {
  // A wider tail behind the 25 mm tube: the largest body, unless the design
  // names the nose's base or a diameter of its own.
  const std::string tail =
      "<transition><name>Flare</name><length>0.03</length><foreradius>auto</foreradius>"
      "<aftradius>0.02</aftradius></transition>";
  struct Case {
    const char* reference;
    double diameter_m;
  };
  // Radii are doubled: the flare's 0.02 gives 0.04 and the nose's 0.0125 gives 0.025. A custom
  // reference is already a diameter and is taken as it is. A design that names no type gets the
  // largest body, as with "maximum".
  const Case cases[] = {{"", 0.04},
                        {"<referencetype>maximum</referencetype>", 0.04},
                        {"<referencetype>nosecone</referencetype>", 0.025},
                        {"<referencetype>custom</referencetype><customreference>0.03"
                         "</customreference>",
                         0.03}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(reference_diameter_m(parse(rocket_xml("", tail, c.reference))), c.diameter_m)
        << c.reference;
  }
}

TEST(DesignRead, MotorsAndConfigurations) {
  const Design design = parse(rocket_xml());
  ASSERT_EQ(design.configurations.size(), 2u);
  EXPECT_TRUE(design.configurations[0].is_default);
  const std::vector<MotorPlace> places = motor_places(design, "c6");
  // The lines below index the first place, so an empty result must end the test here.
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].choice->designation, "C6");
  EXPECT_EQ(places[0].choice->delay_s, 5.0);
  // The motor's aft end: the mount's (the tube's bottom, 0.4 m) and the
  // overhang.
  EXPECT_DOUBLE_EQ(places[0].aft_m, 0.405);
  EXPECT_EQ(places[0].count, 1);
  // A configuration the design does not have gives an empty list, not an error.
  EXPECT_TRUE(motor_places(design, "none").empty());
}

TEST(DesignRead, StoredSimulationsAndTheirResults) {
  // The columns of a data branch are named by its types attribute and not fixed, so the launch
  // figures have to be looked up by name. The second data point differs from the first, which
  // shows that the values come from the first.
  const std::string simulation = R"(<simulation status="uptodate"><name>Windy day</name>
    <conditions><configid>a8</configid><launchrodlength>1.5</launchrodlength>
    <launchrodangle>5.0</launchrodangle><windaverage>3.0</windaverage>
    <launchaltitude>250.0</launchaltitude>
    <atmosphere model="extendedisa"><basetemperature>300.0</basetemperature>
    <basepressure>98000.0</basepressure></atmosphere></conditions>
    <flightdata maxaltitude="50.59" maxvelocity="29.249" timetoapogee="3.481"
      launchrodvelocity="15.365" groundhitvelocity="4.681" optimumdelay="2.751">
      <databranch name="Sustainer" types="Time,Altitude,Mass,Motor mass,CG location">
        <datapoint>0,0,0.065,0.016,0.248</datapoint><datapoint>0.01,0,0.064,0.015,0.247</datapoint>
      </databranch></flightdata></simulation>
    <simulation><name>Plain</name><conditions><configid>c6</configid>
      <atmosphere model="isa"/></conditions></simulation>
)";
  const Design design = parse(rocket_xml("", "", "", simulation));
  ASSERT_EQ(design.simulations.size(), 2u);
  const Simulation& windy = design.simulations[0];
  EXPECT_EQ(windy.name, "Windy day");
  EXPECT_EQ(windy.configuration_id, "a8");
  // Exact comparison holds because the figures are stored in the file's own units: the same
  // decimal text gives the same double in the file and in the test.
  EXPECT_EQ(windy.conditions.rod_length_m, 1.5);
  EXPECT_EQ(windy.conditions.rod_angle_deg, 5.0);
  EXPECT_EQ(windy.conditions.wind_average_m_s, 3.0);
  EXPECT_EQ(windy.conditions.launch_altitude_m, 250.0);
  EXPECT_EQ(windy.conditions.temperature_k, 300.0);
  EXPECT_EQ(windy.conditions.pressure_pa, 98000.0);
  ASSERT_TRUE(windy.results.has_value());
  EXPECT_EQ(windy.results->max_altitude_m, 50.59);
  EXPECT_EQ(windy.results->max_velocity_m_s, 29.249);
  EXPECT_EQ(windy.results->time_to_apogee_s, 3.481);
  EXPECT_EQ(windy.results->launch_rod_velocity_m_s, 15.365);
  EXPECT_EQ(windy.results->ground_hit_velocity_m_s, 4.681);
  EXPECT_EQ(windy.results->optimum_delay_s, 2.751);
  // The launch mass, motor mass and CG come from the data point at time 0; the results above come
  // from attributes of the flight data.
  EXPECT_EQ(windy.results->launch_mass_kg, 0.065);
  EXPECT_EQ(windy.results->launch_motor_mass_kg, 0.016);
  EXPECT_EQ(windy.results->launch_cg_m, 0.248);
  // The standard atmosphere gives no figures of its own.
  const Simulation& plain = design.simulations[1];
  EXPECT_FALSE(plain.conditions.temperature_k.has_value());
  EXPECT_FALSE(plain.results.has_value());
  // A rod length the file leaves out falls back to 1 m, while temperature and pressure stay unset,
  // so that a reader can tell a given figure from a standard one.
  EXPECT_EQ(plain.conditions.rod_length_m, 1.0);
}

TEST(DesignRead, UnmodelledPartsCountForMassWithAWarning) {
  // A pod holding a tube: the tube weighs as any, but the flight leaves both
  // out of the outside; an unknown element with a mass counts that mass.
  const std::string pod =
      "<podset><name>Side pod</name><position type=\"top\">0.1</position><subcomponents>"
      "<bodytube><name>Pod tube</name><material type=\"bulk\" density=\"1000\">C</material>"
      "<length>0.1</length><radius>0.005</radius><thickness>0.001</thickness></bodytube>"
      "</subcomponents></podset>"
      "<gizmo><name>Gizmo</name><position type=\"top\">0</position><mass>0.003</mass></gizmo>";
  const Design design = parse(rocket_xml(pod));
  const Part* pod_part = find_part(design, "Side pod");
  ASSERT_NE(pod_part, nullptr);
  EXPECT_EQ(pod_part->kind, PartKind::unmodelled);
  EXPECT_FALSE(find_part(design, "Pod tube")->modelled);
  // The pod starts 0.1 m below the tube's top, at 0.2 m, and its tube, which gives no position,
  // starts where the pod does.
  EXPECT_DOUBLE_EQ(find_part(design, "Pod tube")->top_m, 0.2);
  // The count is asserted first because the next check indexes the list. The pod comes first in
  // the file and so does its warning.
  ASSERT_EQ(design.warnings.size(), 2u);
  EXPECT_EQ(design.warnings[0],
            "part 'Side pod' (podset) is not modelled: its mass counts, its aerodynamics do not");
  for (const PartMass& mass : part_masses(design)) {
    if (mass.part->name == "Side pod") {
      // The pod has no mass of its own to give, so its assembly is the tube it holds: 1000 * pi *
      // (25e-6 - 16e-6) * 0.1, or 2.83 g.
      EXPECT_NEAR(mass.assembly.mass_kg, 1000 * tube_wall(0.005, 0.004, 0.1), 1e-12);
    }
    if (mass.part->name == "Gizmo") {
      EXPECT_DOUBLE_EQ(mass.own.mass_kg, 0.003);
    }
  }
  // The rocket's length is its own outside's.
  EXPECT_DOUBLE_EQ(design.length_m, 0.4);
}

TEST(DesignRead, TheSameDesignFromEveryContainer) {
  fixtures::TempFolder folder;
  const std::string xml = rocket_xml();
  // The zip holds a picture ahead of the design, so taking its first entry would fail. The hex
  // escape ends at the P, which is no hex digit.
  const std::string files[] = {
      fixtures::write_file(folder.file("plain.ork"), xml),
      fixtures::write_zip(folder.file("zipped.ork"),
                          {{"decals/stripe.png", "\x89PNG not really"}, {"rocket.ork", xml}}),
      fixtures::write_gzip(folder.file("gzipped.ork"), xml),
  };
  const MassProperties expected = dry_mass(parse(xml));
  for (const std::string& file : files) {
    const Design design = read_design(file);
    // The three files hold the same XML, so the same arithmetic runs on the same numbers and the
    // results must be equal to the last bit, with no tolerance.
    const MassProperties mass = dry_mass(design);
    EXPECT_EQ(mass.mass_kg, expected.mass_kg) << file;
    EXPECT_EQ(mass.cg_m, expected.cg_m) << file;
    EXPECT_EQ(design.name, "Test rocket");
  }
}

}  // namespace
}  // namespace volo::design
