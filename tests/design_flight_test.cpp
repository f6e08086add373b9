// A design flown by the physical flight: against the same flight given by
// quantities with the design's drag curve, a cluster and two mounts
// thrusting together, two stages in their order, the recovery devices and
// launch conditions the design gives, motors that do not fit, and the
// stability at the rail's end against the design's static margin, and the
// rocket turning as a rigid body or, asked not to, flying as the point mass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design/aerodynamics_shape.h"
#include "design/description.h"
#include "design/error.h"
#include "design/flight.h"
#include "design/read.h"
#include "physical/propulsion.h"
#include "support/design_fixtures.h"
#include "tests/support/design_motors.h"
#include "tests/support/flight_rows.h"

namespace volo::design {
namespace {

using fixtures::rocket_xml;
using testing::c6_like_curve;
using testing::c6_like_motor;

using Recorder = testing::RowRecorder;

// Three square fins at the tube's bottom and a 300 mm parachute opened by
// the ejection.
const std::string fins_and_chute =
    "<trapezoidfinset><name>Fins</name><position type=\"bottom\">0</position>"
    "<material type=\"bulk\" density=\"300\">Balsa</material><fincount>3</fincount>"
    "<rootchord>0.05</rootchord><tipchord>0.03</tipchord><height>0.04</height>"
    "<sweeplength>0.02</sweeplength><thickness>0.002</thickness></trapezoidfinset>"
    "<parachute><name>Chute</name><position type=\"top\">0.02</position>"
    "<material type=\"surface\" density=\"0.05\">Nylon</material><packedlength>0.03</packedlength>"
    "<packedradius>0.01</packedradius><cd>0.8</cd><deployevent>ejection</deployevent>"
    "<diameter>0.3</diameter><linecount>6</linecount><linelength>0.3</linelength>"
    "<linematerial type=\"line\" density=\"0.0003\">Thread</linematerial></parachute>";

DesignFlight c6_flight(const Design& design, const std::vector<Motor>& motors = {c6_like_motor()},
                       std::string configuration = "c6") {
  FlightRequest request;
  request.configuration_id = std::move(configuration);
  request.motors = motors;
  return DesignFlight(design, request);
}

TEST(DesignFlight, FliesAsTheSameFlightGivenByQuantitiesWithItsDragCurve) {
  const Design design = parse_design(rocket_xml(fins_and_chute), "rocket.ork");
  const DesignFlight flight = c6_flight(design);
  // The design's drag against Mach, as `volo-sim design` writes it (in the
  // air of the ground), every 0.01 to Mach 1.
  DescriptionOptions options;
  options.drag_from_mach = 0;
  options.drag_to_mach = 1;
  options.mach_step = 0.01;
  const Description description = describe_design(design, "c6", {c6_like_motor()}, options);
  std::vector<physical::MachPoint> curve;
  for (const DragRow& row : description.drag) curve.push_back({row.mach, row.cd});

  physical::FlightSetup quantities;
  quantities.thrust = c6_like_curve();
  quantities.full_mass_kg = description.masses.loaded.mass_kg;
  quantities.empty_mass_kg = description.masses.burnt_out.mass_kg;
  quantities.diameter_m = description.reference_diameter_m;
  quantities.drag = physical::DragCoefficient(curve);
  quantities.delay_s = 5;
  quantities.recovery = {physical::opened_at_ejection({0.3, 0.8})};

  // The design's flight with the curve's one difference taken away: its
  // motor's exhaust, which lessens the base drag while it thrusts.
  physical::FlightSetup design_flown = flight.setup();
  auto coasting = std::make_shared<physical::Vehicle>(*design_flown.vehicle);
  coasting->motors[0].exhaust_area_m2 = 0;
  design_flown.vehicle = coasting;

  const physical::FlightSummary a = physical::fly(quantities);
  const physical::FlightSummary b = physical::fly(design_flown);
  // They differ by the curve's straight lines between points and by the
  // Reynolds number of the air aloft, thinner than the ground's.
  EXPECT_NEAR(*b.apogee_m / *a.apogee_m, 1, 2e-3);
  EXPECT_NEAR(*b.apogee_time_s / *a.apogee_time_s, 1, 1e-3);
  EXPECT_NEAR(b.max_velocity_m_s / a.max_velocity_m_s, 1, 1e-3);
  EXPECT_NEAR(*b.ejection_time_s, *a.ejection_time_s, 1e-12);
  EXPECT_NEAR(*b.descent_rate_m_s / *a.descent_rate_m_s, 1, 1e-12);
  // With the exhaust filling the base, less drag while it thrusts: higher.
  EXPECT_GT(*physical::fly(flight.setup()).apogee_m, *b.apogee_m * 1.001);
  EXPECT_EQ(flight.setup().full_mass_kg, description.masses.loaded.mass_kg);
  EXPECT_NEAR(flight.setup().empty_mass_kg, description.masses.burnt_out.mass_kg, 1e-15);
}

TEST(DesignFlight, AClusterAndASecondMountThrustTogether) {
  // The mount holds three motors; a second, single mount beside them.
  std::string xml = rocket_xml(fins_and_chute);
  const std::string mount = "<length>0.07</length><outerradius>0.0095</outerradius>";
  xml.replace(xml.find(mount), mount.size(),
              mount +
                  "<clusterconfiguration>3-ring</clusterconfiguration>"
                  "<clusterscale>1.0</clusterscale>");
  const std::string second =
      "<innertube><name>Second</name><position type=\"bottom\">0.0</position>"
      "<material type=\"bulk\" density=\"1000.0\">Card</material><length>0.07</length>"
      "<outerradius>0.007</outerradius><thickness>0.0005</thickness><motormount>"
      "<overhang>0</overhang><motor configid=\"c6\"><designation>A3</designation>"
      "<diameter>0.013</diameter><length>0.045</length><delay>3</delay></motor>"
      "</motormount></innertube>";
  xml.insert(xml.find("<trapezoidfinset>"), second);
  const Design design = parse_design(xml, "cluster.ork");
  const Motor small = testing::design_motor("A3", 0.013, 0.045, 0.0064, 0.0033,
                                            physical::ThrustCurve::constant(2.5, 0.8));
  const DesignFlight flight = c6_flight(design, {c6_like_motor(), small});
  EXPECT_EQ(flight.figures().motors, (std::vector<std::string>{"3xC6-5", "A3-3"}));
  Recorder rec;
  physical::fly(flight.setup(), &rec);
  const physical::ThrustCurve c6 = c6_like_curve();
  for (const physical::Row& r : rec.rows) {
    if (r.time_s > 2) break;
    const double expected =
        3 * c6.thrust_n(c6.segment_at(r.time_s), r.time_s) + (r.time_s < 0.8 ? 2.5 : 0);
    EXPECT_NEAR(r.thrust_n, expected, 1e-9) << r.time_s;
  }
  // Their masses leave as they burn: three C6s' propellant and the A3's.
  EXPECT_NEAR(flight.setup().full_mass_kg - flight.setup().empty_mass_kg, 3 * 0.012 + 0.0033,
              1e-15);
  // The ejection is the first charge of the top stage's motors: the A3's.
  EXPECT_NEAR(*physical::fly(flight.setup()).ejection_time_s, 0.8 + 3, 1e-12);
}

// Two stages of 25 mm tubes on C6s: the booster's motor lit at the launch
// burns out at 1.86 s; its stage leaves 0.2 s later; the sustainer's motor
// lights 0.5 s after the booster's ejection charge (of no delay), and ejects
// 7 s after its own burnout.
std::string two_stage_xml() {
  std::string xml = rocket_xml(fins_and_chute);
  const std::string booster = R"(
      <stage>
        <name>Booster</name>
        <separationevent>burnout</separationevent><separationdelay>0.2</separationdelay>
        <subcomponents>
          <bodytube>
            <name>Booster tube</name>
            <material type="bulk" density="1000.0">Card</material>
            <length>0.15</length><thickness>0.001</thickness><radius>0.0125</radius>
            <subcomponents>
              <innertube>
                <name>Booster mount</name>
                <position type="bottom">0.0</position>
                <material type="bulk" density="1000.0">Card</material>
                <length>0.07</length><outerradius>0.0095</outerradius><thickness>0.0005</thickness>
                <motormount><overhang>0</overhang>
                  <motor configid="c6"><designation>C6</designation><diameter>0.018</diameter><length>0.07</length><delay>0</delay></motor>
                </motormount>
              </innertube>
              <trapezoidfinset><name>Booster fins</name><position type="bottom">0</position>
                <material type="bulk" density="300">Balsa</material><fincount>3</fincount>
                <rootchord>0.06</rootchord><tipchord>0.03</tipchord><height>0.05</height>
                <sweeplength>0.03</sweeplength><thickness>0.002</thickness></trapezoidfinset>
            </subcomponents>
          </bodytube>
        </subcomponents>
      </stage>
)";
  const std::string end_of_stages = "    </subcomponents>\n  </rocket>";
  xml.insert(xml.find(end_of_stages), booster);
  const std::string sustainer_delay = "<delay>5.0</delay>";
  xml.replace(xml.find(sustainer_delay), sustainer_delay.size(), "<delay>7</delay>");
  const std::string overhang = "<overhang>0.005</overhang>";
  xml.replace(
      xml.find(overhang), overhang.size(),
      overhang + "<ignitionevent>automatic</ignitionevent><ignitiondelay>0.5</ignitiondelay>");
  return xml;
}

TEST(DesignFlight, TwoStagesSeparateAndIgniteInOrder) {
  const Design design = parse_design(two_stage_xml(), "two-stage.ork");
  const DesignFlight flight = c6_flight(design, {c6_like_motor(), c6_like_motor()});
  EXPECT_EQ(flight.figures().stages, 2);
  Recorder rec;
  const physical::FlightSummary s = physical::fly(flight.setup(), &rec);
  ASSERT_EQ(s.status, physical::FlightStatus::ok);
  std::vector<std::string> order;
  for (const physical::Row& r : rec.rows) {
    if (r.events != 0) order.push_back(physical::event_names(r.events));
  }
  const std::vector<std::string> expected = {"liftoff",  "rail_exit",    "burnout", "separation",
                                             "ignition", "max_velocity", "burnout", "apogee",
                                             "ejection", "landing"};
  EXPECT_EQ(order, expected);
  const double burn = c6_like_curve().burn_time_s();
  EXPECT_DOUBLE_EQ(rec.event(physical::event_separation)->time_s, burn + 0.2);
  EXPECT_DOUBLE_EQ(rec.event(physical::event_ignition)->time_s, burn + 0.5);
  EXPECT_DOUBLE_EQ(s.burnout_time_s, 2 * burn + 0.5);
  EXPECT_DOUBLE_EQ(*s.ejection_time_s, 2 * burn + 7.5);
  // The booster's tube, fins, mount and spent motor leave with it.
  const physical::Row* sep = rec.event(physical::event_separation);
  const double booster_g = stage_mass(design, 1).mass_kg * 1000 + 12;
  EXPECT_NEAR(sep[-1].mass_g - sep->mass_g, booster_g, 1e-9);
  // Its drag too: the sustainer alone has a smaller Cd than the stack.
  const physical::DragConditions at{0.2, 68, 1.2, 0, 68 * 68000, 0};
  EXPECT_LT(flight.setup().vehicle->stages[0].drag->cd(at),
            flight.setup().vehicle->stages[1].drag->cd(at));

  // An air start: the sustainer lit climbing through 60 m, the booster's
  // stage leaving 0.2 s after it lights, before its own motor burns out.
  std::string xml = two_stage_xml();
  const std::string automatic = "<ignitionevent>automatic</ignitionevent><ignitiondelay>0.5";
  xml.replace(xml.find(automatic), automatic.size(),
              "<ignitionevent>altitude</ignitionevent><ignitionaltitude>60</ignitionaltitude>"
              "<ignitiondelay>0");
  const std::string separation = "<separationevent>burnout</separationevent>";
  xml.replace(xml.find(separation), separation.size(),
              "<separationevent>upperignition</separationevent>");
  const Design air_start = parse_design(xml, "air-start.ork");
  Recorder lit;
  physical::fly(c6_flight(air_start, {c6_like_motor(), c6_like_motor()}).setup(), &lit);
  ASSERT_NE(lit.event(physical::event_ignition), nullptr);
  EXPECT_NEAR(lit.event(physical::event_ignition)->altitude_m, 60, 1e-6);
  EXPECT_NEAR(lit.event(physical::event_separation)->time_s,
              lit.event(physical::event_ignition)->time_s + 0.2, 1e-12);
  EXPECT_EQ(lit.event(physical::event_burnout)->time_s,
            lit.event(physical::event_ignition)->time_s + c6_like_curve().burn_time_s());
}

TEST(DesignFlight, RecoveryDevicesAndLaunchConditionsOfTheDesign) {
  struct Case {
    const char* element;
    physical::Deploy deploy;
    double altitude_m, delay_s, drag_area_m2;
  };
  const double chute = 0.75 * physical::pi * 0.45 * 0.45 / 4;
  const Case cases[] = {
      {"<parachute><name>P</name><cd>0.75</cd><diameter>0.45</diameter>"
       "<deployevent>ejection</deployevent><deploydelay>1</deploydelay></parachute>",
       physical::Deploy::ejection, 0, 1, chute},
      {"<parachute><name>P</name><cd>auto</cd><diameter>0.45</diameter>"
       "<deployevent>apogee</deployevent></parachute>",
       physical::Deploy::apogee, 0, 0, parachute_cd * physical::pi * 0.45 * 0.45 / 4},
      {"<parachute><name>P</name><cd>0.75</cd><diameter>0.45</diameter>"
       "<deployevent>altitude</deployevent><deployaltitude>150</deployaltitude>"
       "<deploydelay>0.5</deploydelay></parachute>",
       physical::Deploy::altitude, 150, 0.5, chute},
      {"<parachute><name>P</name><cd>0.75</cd><diameter>0.45</diameter>"
       "<deployevent>never</deployevent></parachute>",
       physical::Deploy::never, 0, 0, chute},
      {"<streamer><name>S</name><striplength>1</striplength><stripwidth>0.05</stripwidth>"
       "<deployevent>ejection</deployevent></streamer>",
       physical::Deploy::ejection, 0, 0, streamer_cd * 0.05},
  };
  for (const Case& c : cases) {
    const Design design = parse_design(rocket_xml(c.element), "chute.ork");
    const std::vector<physical::RecoveryDevice> devices = c6_flight(design).setup().recovery;
    ASSERT_EQ(devices.size(), 1u) << c.element;
    const physical::RecoveryDevice& d = devices[0];
    EXPECT_EQ(d.deploy, c.deploy) << c.element;
    EXPECT_EQ(d.altitude_m, c.altitude_m) << c.element;
    EXPECT_EQ(d.delay_s, c.delay_s) << c.element;
    EXPECT_NEAR(physical::drag_area_m2(d.parachute), c.drag_area_m2, 1e-15) << c.element;
    EXPECT_EQ(d.after_ejection, c.deploy != physical::Deploy::altitude) << c.element;
  }

  // A stored simulation's conditions: the rail leaning into its wind, the
  // wind the same at every height, the site's air.
  const Design design = parse_design(rocket_xml(fins_and_chute), "rocket.ork");
  FlightRequest request;
  request.configuration_id = "c6";
  request.motors = {c6_like_motor()};
  LaunchConditions conditions;
  conditions.rod_length_m = 1.5;
  conditions.rod_angle_deg = 5;
  conditions.wind_average_m_s = 3;
  conditions.launch_altitude_m = 1200;
  conditions.temperature_k = 300.15;
  conditions.pressure_pa = 88000;
  request.conditions = conditions;
  const physical::FlightSetup s = DesignFlight(design, request).setup();
  EXPECT_EQ(s.rail_m, 1.5);
  EXPECT_EQ(s.angle_deg, -5);
  EXPECT_EQ(s.wind_m_s, 3);
  EXPECT_EQ(s.wind_exponent, 0);
  EXPECT_EQ(s.site.altitude_m, 1200);
  EXPECT_NEAR(*s.site.temperature_c, 27, 1e-12);
  EXPECT_EQ(*s.site.pressure_hpa, 880);
}

TEST(DesignFlight, AMotorLongerOrWiderThanItsMountIsRefusedWithBothSizes) {
  const Design design = parse_design(rocket_xml(fins_and_chute), "rocket.ork");
  struct Case {
    double diameter_m, length_m;
    const char* sizes[2];
  };
  const Case cases[] = {
      {0.024, 0.07, {"24 mm", "18 mm"}},
      {0.018, 0.095, {"95 mm", "75 mm"}},
  };
  for (const Case& c : cases) {
    const Motor big =
        testing::design_motor("D12", c.diameter_m, c.length_m, 0.044, 0.021, c6_like_curve());
    try {
      c6_flight(design, {big});
      ADD_FAILURE() << "no error for " << c.sizes[0];
    } catch (const DesignError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("rocket.ork"), std::string::npos) << message;
      EXPECT_NE(message.find(c.sizes[0]), std::string::npos) << message;
      EXPECT_NE(message.find(c.sizes[1]), std::string::npos) << message;
    }
  }
  // A motor for each of the configuration's mounts, no more, no fewer.
  EXPECT_THROW(c6_flight(design, {}), DesignError);
  EXPECT_THROW(c6_flight(design, {c6_like_motor(), c6_like_motor()}), DesignError);
}

TEST(DesignFlight, StabilityAtTheRailsEndIsTheStaticMargin) {
  const Design design = parse_design(rocket_xml(fins_and_chute), "rocket.ork");
  const DesignFlight flight = c6_flight(design);
  Recorder rec;
  const physical::FlightSummary s = physical::fly(flight.setup(), &rec);
  const physical::Row* rail = rec.event(physical::event_rail_exit);
  // The CG as the propellant has burnt by then, in proportion to the
  // impulse; the CP of the design's outside at the Mach number there.
  const MassSummary& m = flight.figures().masses;
  const physical::ThrustCurve c6 = c6_like_curve();
  const double burnt =
      c6.impulse_ns(c6.segment_at(rail->time_s), rail->time_s) / c6.total_impulse_ns();
  const double mass = m.loaded.mass_kg - burnt * (m.loaded.mass_kg - m.burnt_out.mass_kg);
  const double moment =
      m.loaded.mass_kg * m.loaded.cg_m -
      burnt * (m.loaded.mass_kg * m.loaded.cg_m - m.burnt_out.mass_kg * m.burnt_out.cg_m);
  const Aerodynamics aerodynamics(aerodynamic_shape(design));
  const double expected = aerodynamics.stability_margin_cal(rail->mach, moment / mass);
  ASSERT_TRUE(s.stability_margin_rail_exit_cal);
  EXPECT_NEAR(*s.stability_margin_rail_exit_cal, expected, 1e-3);
  EXPECT_LE(*s.min_stability_margin_cal, *s.stability_margin_rail_exit_cal);
  EXPECT_NEAR(*s.min_stability_margin_cal, flight.figures().stability_margin_cal, 0.1);
  EXPECT_EQ(s.warnings & (physical::warning_unstable | physical::warning_marginal_stability),
            flight.figures().stability_margin_cal < 1 ? physical::warning_marginal_stability : 0u);
}


// Two lugs 10 cm apart on the tube (which runs from 0.1 to 0.4 m): the rail
// guides the rocket until the second's aft edge, 0.1 + 0.1 + 0.1 + 0.03 =
// 0.33 m from the nose tip, leaves it.
const std::string fins_chute_and_lugs =
    fins_and_chute +
    "<launchlug><name>Lug</name><position type=\"top\">0.1</position><radius>0.003</radius>"
    "<thickness>0.0005</thickness><length>0.03</length><instancecount>2</instancecount>"
    "<instanceseparation>0.1</instanceseparation></launchlug>";

TEST(DesignFlight, TurnsAsARigidBodyUnlessAskedNotTo) {
  const Design design = parse_design(rocket_xml(fins_chute_and_lugs), "rocket.ork");
  FlightRequest request;
  request.configuration_id = "c6";
  request.motors = {c6_like_motor()};
  const DesignFlight turning(design, request);
  request.turning = false;
  const DesignFlight point(design, request);
  ASSERT_TRUE(physical::turns(turning.setup()));
  EXPECT_FALSE(physical::turns(point.setup()));
  // The exhaust leaves at the mount's aft end and its overhang; the rocket's
  // aft end stands at the rail's foot.
  const physical::Airframe& airframe = *turning.setup().vehicle->stages[0].turning;
  EXPECT_NEAR(airframe.nozzle_m(), 0.4 + 0.005, 1e-12);
  EXPECT_NEAR(airframe.rail_guides().last_guide_m, 0.33, 1e-12);
  EXPECT_NEAR(airframe.rail_guides().aft_end_m, 0.4, 1e-12);

  // In still air off a vertical rail the two fly alike; the rows of the
  // turning flight carry its pitch.
  Recorder rows;
  const physical::FlightSummary calm = physical::fly(turning.setup(), &rows);
  const physical::FlightSummary calm_point = physical::fly(point.setup());
  EXPECT_NEAR(*calm.apogee_m / *calm_point.apogee_m, 1, 1e-4);
  EXPECT_NEAR(*calm.landing_time_s / *calm_point.landing_time_s, 1, 1e-4);
  EXPECT_TRUE(rows.rows.front().turning);
  const physical::Row* rail = rows.event(physical::event_rail_exit);
  ASSERT_NE(rail, nullptr);
  EXPECT_NEAR(rail->altitude_m, 1 - (0.4 - 0.33), 1e-6);

  // In a wind the point mass turns into it at once and lands short of the
  // rocket, which turns less: it leans into the wind by burnout and climbs
  // higher.
  physical::FlightSetup windy = turning.setup(), windy_point = point.setup();
  windy.wind_m_s = windy_point.wind_m_s = 6;
  const physical::FlightSummary a = physical::fly(windy), b = physical::fly(windy_point);
  EXPECT_LT(*a.burnout_pitch_deg, 0);
  EXPECT_FALSE(b.burnout_pitch_deg);
  EXPECT_GT(*a.apogee_m, *b.apogee_m);
  EXPECT_GT(*a.landing_distance_m, *b.landing_distance_m);
  EXPECT_GT(*a.max_angle_of_attack_deg, 0);
  // The margin at the true angle of attack: the body's lift moves the CP
  // forwards, so it is below the static margin at no angle.
  EXPECT_LT(*a.min_stability_margin_cal, *calm.min_stability_margin_cal);
}
}  // namespace
}  // namespace volo::design
