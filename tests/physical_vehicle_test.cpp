// A rocket of stages and motors (physical/vehicle.h) in the physical flight:
// the propulsion's thrust, mass and CG against the motors' own curves, a
// plain set-up flown as its one-motor vehicle, stages separating and
// igniting in order, an air start, the exhaust filling the base, the
// recovery devices' events and delays, and the stability margin.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "physical/flight.h"
#include "physical/propulsion.h"
#include "tests/support/flight_rows.h"
#include "tests/support/physical_rockets.h"

namespace volo::physical {
namespace {

using testing::c6_like_curve;
using testing::c6_rocket;

using Recorder = testing::RowRecorder;

MassMoments at(double mass_kg, double cg_m, double inertia_kg_m2 = 0) {
  return moments_of(mass_kg, cg_m, inertia_kg_m2);
}

// The C6-like motor: 24 g loaded, 12 g of it propellant, its CG at `cg_m`.
VehicleMotor c6_motor(int stage, double cg_m, Trigger ignition = {}) {
  VehicleMotor m;
  m.thrust = c6_like_curve();
  m.loaded = at(0.024, cg_m, 1e-5);
  m.burnt = at(0.012, cg_m, 0.5e-5);
  m.exhaust_area_m2 = pi * 0.009 * 0.009;
  m.stage = stage;
  m.ignition = ignition;
  m.ejection_delay_s = 0;
  return m;
}

std::shared_ptr<const BodyDrag> constant_drag(double cd) {
  return std::make_shared<DragCoefficient>(cd);
}

// Two stages of 25 mm on C6-like motors: the booster's burns from the
// launch, its stage leaves 0.2 s after its burnout, the sustainer's lights
// 0.5 s after that burnout and ejects 7 s after its own; a 300 mm parachute.
FlightSetup two_stage_rocket() {
  auto v = std::make_shared<Vehicle>();
  VehicleStage sustainer;
  sustainer.airframe = at(0.050, 0.30, 0.002);
  sustainer.drag = constant_drag(0.55);
  VehicleStage booster;
  booster.airframe = at(0.030, 0.70, 0.001);
  booster.separation = {TriggerKind::burnout, 1, 0, 0.2};
  booster.drag = constant_drag(0.75);
  v->stages = {sustainer, booster};
  VehicleMotor upper = c6_motor(0, 0.45, {TriggerKind::burnout, 1, 0, 0.5});
  upper.ejection_delay_s = 7;
  v->motors = {c6_motor(1, 0.80), upper};
  FlightSetup s;
  s.vehicle = v;
  s.diameter_m = 0.025;
  s.recovery = {opened_at_ejection({0.3, 0.8})};
  return s;
}

TEST(PhysicalPropulsion, ClustersAndMountsThrustTogetherAndBurnTheirOwnPropellant) {
  // A cluster of three C6-like motors and, in a second mount, a motor of
  // 4 N for 3 s lit 0.5 s after the launch.
  auto v = std::make_shared<Vehicle>();
  VehicleStage stage;
  stage.airframe = at(0.2, 0.3, 0.01);
  v->stages = {stage};
  VehicleMotor cluster = c6_motor(0, 0.5);
  cluster.count = 3;
  cluster.loaded = at(0.072, 0.5);
  cluster.burnt = at(0.036, 0.5);
  VehicleMotor sustain;
  sustain.thrust = ThrustCurve::constant(4, 3);
  sustain.loaded = at(0.030, 0.4);
  sustain.burnt = at(0.010, 0.45);
  sustain.ignition = {TriggerKind::launch, 0, 0, 0.5};
  v->motors = {cluster, sustain};
  const Propulsion p(v);

  const ThrustCurve c6 = c6_like_curve();
  for (double t : {0.0, 0.05, 0.23, 0.5, 0.7, 1.3, 1.85, 1.86, 2.5, 3.49, 3.6, 10.0}) {
    const int seg = p.segment_at(t);
    const int c6_seg = c6.segment_at(t);
    const bool sustaining = t >= 0.5 && t < 3.5;
    EXPECT_NEAR(p.thrust_n(seg, t), 3 * c6.thrust_n(c6_seg, t) + (sustaining ? 4 : 0), 1e-12) << t;
    // Each motor's mass falls in proportion to its own impulse; the
    // sustainer's CG moves from its loaded to its burnt place with it.
    const double c6_burnt = c6.impulse_ns(c6_seg, t) / c6.total_impulse_ns();
    const double sustain_burnt = std::clamp((t - 0.5) / 3, 0.0, 1.0);
    const double mass = 0.2 + 0.072 - 0.036 * c6_burnt + 0.030 - 0.020 * sustain_burnt;
    const double moment = 0.2 * 0.3 + (0.072 - 0.036 * c6_burnt) * 0.5 + 0.030 * 0.4 -
                          (0.030 * 0.4 - 0.010 * 0.45) * sustain_burnt;
    EXPECT_NEAR(p.mass_kg(seg, t), mass, 1e-14) << t;
    EXPECT_NEAR(p.moments(seg, t).moment_kg_m, moment, 1e-14) << t;
  }
  EXPECT_EQ(p.final_mass_kg(), 0.2 + 0.036 + 0.010);
  EXPECT_EQ(p.launch_thrust_n(), 3 * c6.total_impulse_ns() / c6.burn_time_s());
  EXPECT_EQ(p.burnout_s(), 3.5);
  // The inertia about the CG, from the second moments.
  const BodyMass full = p.body_mass(0, 0);
  EXPECT_NEAR(full.cg_m, (0.2 * 0.3 + 0.072 * 0.5 + 0.030 * 0.4) / 0.302, 1e-15);
  EXPECT_GT(full.inertia_kg_m2, 0.01);
}

TEST(PhysicalPropulsion, TheExhaustFillsTheBaseWithTheThrust) {
  // Up to half the average thrust the exhaust fills the motor's
  // cross-section in proportion to it; all of it above; nothing once out.
  auto v = std::make_shared<Vehicle>();
  v->stages = {VehicleStage{at(0.05, 0.3)}};
  v->motors = {c6_motor(0, 0.4)};
  const Propulsion p(v);
  const ThrustCurve c6 = c6_like_curve();
  const double area = pi * 0.009 * 0.009;
  const double half_average = 0.5 * c6.total_impulse_ns() / c6.burn_time_s();
  for (const CurvePoint& point : c6.points()) {
    const double t = point.time_s;
    const int seg = p.segment_at(t);
    const double expected = std::min(1.0, point.thrust_n / half_average) * area;
    EXPECT_NEAR(p.exhaust_area_m2(seg, t), t < c6.burn_time_s() ? expected : 0, 1e-15) << t;
  }
  EXPECT_EQ(p.exhaust_area_m2(p.segment_at(0.9), 0.9), area);
}

// The plain C6 rocket and the same as a vehicle: a 45 g airframe and a motor
// going from 24 g to 12 g.
TEST(PhysicalVehicle, APlainSetupFliesAsItsOneMotorVehicle) {
  const FlightSetup plain = c6_rocket();
  FlightSetup staged = plain;
  auto v = std::make_shared<Vehicle>();
  v->stages = {VehicleStage{at(0.045, 0.2)}};
  v->stages[0].drag = constant_drag(0.75);
  VehicleMotor motor = c6_motor(0, 0.35);
  motor.ejection_delay_s = 5;
  v->motors = {motor};
  staged.vehicle = v;
  staged.delay_s.reset();
  Recorder plain_rows, staged_rows;
  const FlightSummary a = fly(plain, &plain_rows);
  const FlightSummary b = fly(staged, &staged_rows);
  for (const auto& [x, y] : {std::pair{a.apogee_m, b.apogee_m},
                             {a.ejection_time_s, b.ejection_time_s},
                             {a.rail_exit_velocity_m_s, b.rail_exit_velocity_m_s},
                             {a.landing_time_s, b.landing_time_s},
                             {a.descent_rate_m_s, b.descent_rate_m_s}}) {
    ASSERT_TRUE(x && y);
    EXPECT_NEAR(*x, *y, 1e-9 * std::fabs(*x));
  }
  EXPECT_EQ(a.burnout_time_s, b.burnout_time_s);
  EXPECT_EQ(a.liftoff_thrust_to_weight, b.liftoff_thrust_to_weight);
  EXPECT_EQ(plain_rows.rows.size(), staged_rows.rows.size());
  EXPECT_EQ(a.warnings, b.warnings);
}

TEST(PhysicalVehicle, TwoStagesFlyTheirEventsInOrder) {
  Recorder rec;
  const FlightSummary s = fly(two_stage_rocket(), &rec);
  ASSERT_EQ(s.status, FlightStatus::ok);
  std::vector<std::string> order;
  for (const Row& r : rec.rows) {
    if (r.events != 0) order.push_back(event_names(r.events));
  }
  // The sustainer's speed peaks as its thrust falls below the drag, before
  // its burnout.
  const std::vector<std::string> expected = {"liftoff",  "rail_exit",    "burnout", "separation",
                                             "ignition", "max_velocity", "burnout", "apogee",
                                             "ejection", "landing"};
  EXPECT_EQ(order, expected);
  const double burn = c6_like_curve().burn_time_s();
  EXPECT_DOUBLE_EQ(rec.event(event_separation)->time_s, burn + 0.2);
  EXPECT_DOUBLE_EQ(rec.event(event_ignition)->time_s, burn + 0.5);
  EXPECT_DOUBLE_EQ(rec.event(event_burnout, 1)->time_s, 2 * burn + 0.5);
  // The summary is the top stage's: its burnout, its delay's ejection.
  EXPECT_DOUBLE_EQ(s.burnout_time_s, 2 * burn + 0.5);
  EXPECT_DOUBLE_EQ(*s.ejection_time_s, 2 * burn + 7.5);
  EXPECT_NEAR(*s.optimum_delay_s, *s.apogee_time_s - s.burnout_time_s, 1e-4);
  // The booster's airframe and spent motor leave at the separation.
  const Row* sep = rec.event(event_separation);
  EXPECT_NEAR(sep[-1].mass_g - sep->mass_g, (0.030 + 0.012) * 1000, 1e-9);
  EXPECT_NEAR(sep->mass_g, (0.050 + 0.024) * 1000, 1e-9);
  const Row* lit = rec.event(event_ignition);
  EXPECT_GT(rec.event(event_burnout, 1)->altitude_m, lit->altitude_m);
}

// Separation and ignition on the booster's burnout with no delay: the one
// row at that instant names all three, the burnout among them.
TEST(PhysicalVehicle, ABurnoutThatSeparatesAtOnceIsStillABurnout) {
  FlightSetup s = two_stage_rocket();
  auto v = std::make_shared<Vehicle>(*s.vehicle);
  v->stages[1].separation = {TriggerKind::burnout, 1, 0, 0};
  v->motors[1].ignition = {TriggerKind::burnout, 1, 0, 0};
  s.vehicle = v;
  Recorder rec;
  ASSERT_EQ(fly(s, &rec).status, FlightStatus::ok);
  const Row* staged = rec.event(event_separation);
  ASSERT_NE(staged, nullptr);
  EXPECT_EQ(event_names(staged->events), "burnout;ignition;separation");
  EXPECT_DOUBLE_EQ(staged->time_s, c6_like_curve().burn_time_s());
}

TEST(PhysicalVehicle, AnAirStartLightsClimbingThroughItsAltitude) {
  FlightSetup s = two_stage_rocket();
  auto v = std::make_shared<Vehicle>(*s.vehicle);
  v->motors[1].ignition = {TriggerKind::altitude, 0, 150, 0};
  v->stages[1].separation = {TriggerKind::ignition, 0, 0, 0};  // at the upper stage's ignition
  s.vehicle = v;
  Recorder rec;
  const FlightSummary out = fly(s, &rec);
  const Row* lit = rec.event(event_ignition);
  ASSERT_NE(lit, nullptr);
  EXPECT_NEAR(lit->altitude_m, 150, 1e-6);
  EXPECT_TRUE(lit->events & event_separation);
  EXPECT_GT(lit->time_s, c6_like_curve().burn_time_s());
  EXPECT_DOUBLE_EQ(out.burnout_time_s, lit->time_s + c6_like_curve().burn_time_s());
  // Too high to be reached: the sustainer never lights, the summary's
  // burnout is the booster's and the speed peaks at it.
  v->motors[1].ignition.altitude_m = 5000;
  Recorder high;
  const FlightSummary unlit = fly(s, &high);
  EXPECT_EQ(high.event(event_ignition), nullptr);
  EXPECT_EQ(unlit.burnout_time_s, c6_like_curve().burn_time_s());
  EXPECT_EQ(unlit.ejection_time_s, std::nullopt);
  EXPECT_GT(*unlit.apogee_m, 0);
}

// Each device's rule and delay on the C6 rocket (ejection 5 s after its
// burnout at 1.86 s), against the same flight's own events.
TEST(PhysicalVehicle, DevicesOpenByTheirEventsAndDelays) {
  const FlightSetup base = c6_rocket();
  const FlightSummary reference = fly(base);  // ejection at 6.86 s, its device at once
  FlightSetup apogee_only = base;
  apogee_only.recovery = {{{0.3, 0.8}, Deploy::apogee, 0, 0, true}};
  const FlightSummary at_apogee = fly(apogee_only);
  ASSERT_TRUE(at_apogee.devices[0].time_s);
  EXPECT_EQ(*at_apogee.devices[0].time_s, *at_apogee.apogee_time_s);
  FlightSetup by_altitude = base;
  by_altitude.recovery = {{{0.3, 0.8}, Deploy::altitude, 100, 0, false}};
  const double crossing = *fly(by_altitude).devices[0].time_s;

  struct Case {
    const char* name;
    Deploy deploy;
    double altitude_m, delay_s;
    bool after_ejection;
    std::optional<double> expected_s;
  };
  const Case cases[] = {
      {"ejection", Deploy::ejection, 0, 0, true, *reference.ejection_time_s},
      {"ejection and 1 s", Deploy::ejection, 0, 1, true, *reference.ejection_time_s + 1},
      {"apogee and 2 s", Deploy::apogee, 0, 2, true, *at_apogee.apogee_time_s + 2},
      {"altitude and 1 s", Deploy::altitude, 100, 1, false, crossing + 1},
      {"never", Deploy::never, 0, 0, true, std::nullopt},
  };
  for (const Case& c : cases) {
    FlightSetup s = base;
    s.recovery = {{{0.3, 0.8}, c.deploy, c.altitude_m, c.delay_s, c.after_ejection}};
    Recorder rec;
    const FlightSummary out = fly(s, &rec);
    const DeviceOpening& d = out.devices[0];
    ASSERT_EQ(d.time_s.has_value(), c.expected_s.has_value()) << c.name;
    if (c.expected_s) {
      EXPECT_NEAR(*d.time_s, *c.expected_s, 1e-6) << c.name;
    }
    if (c.delay_s > 0) {
      EXPECT_NE(rec.event(event_deployment), nullptr) << c.name;
    }
  }
  // The altitude's device opens on the way down at its height, ejected or
  // not (here the charge would come long after the landing); one that needs
  // the ejection waits for it, and the rocket lands first.
  by_altitude.delay_s = 30;
  EXPECT_NEAR(*fly(by_altitude).devices[0].altitude_m, 100, 1e-6);
  by_altitude.recovery[0].after_ejection = true;
  const FlightSummary unopened = fly(by_altitude);
  EXPECT_EQ(unopened.devices[0].time_s, std::nullopt);
  EXPECT_TRUE(unopened.warnings & warning_no_ejection);
}

// A shape whose CP moves forwards `per_mach` metres per Mach, and 0.05 m per
// radian of the angle of attack.
struct MovingCp : BodyLift {
  double at_rest_m, per_mach;
  MovingCp(double x, double m) : at_rest_m(x), per_mach(m) {}
  LiftSlope lift(double mach) const override { return {10, at_rest_m - per_mach * mach}; }
  double cp_m(double mach, double alpha_rad) const override {
    return lift(mach).cp_m - 0.05 * alpha_rad;
  }
};

TEST(PhysicalVehicle, StabilityMarginWithTheCgMovingAndTheCpWithMach) {
  const auto with_cp = [](double cp_m, double wind_m_s = 0, double per_mach = 0.1) {
    FlightSetup s = two_stage_rocket();
    s.wind_m_s = wind_m_s;
    auto v = std::make_shared<Vehicle>(*s.vehicle);
    for (VehicleStage& stage : v->stages) stage.lift = std::make_shared<MovingCp>(cp_m, per_mach);
    s.vehicle = v;
    return s;
  };
  const FlightSetup s = with_cp(0.75);
  Recorder rec;
  const FlightSummary out = fly(s, &rec);
  const Row* rail = rec.event(event_rail_exit);
  const Propulsion p(s.vehicle);
  const double cg = p.body_mass(p.segment_at(rail->time_s), rail->time_s).cg_m;
  ASSERT_TRUE(out.stability_margin_rail_exit_cal);
  EXPECT_NEAR(*out.stability_margin_rail_exit_cal, (0.75 - 0.1 * rail->mach - cg) / 0.025, 1e-9);
  // The least from the rail's end to the apogee, sampled at the steps'
  // ends: near the least of the rows'.
  double least = 1e9;
  for (const Row& r : rec.rows) {
    if (r.time_s > *out.apogee_time_s) break;
    if (r.time_s < rail->time_s) continue;
    const double x = p.body_mass(p.segment_at(r.time_s), r.time_s).cg_m;
    least = std::min(least, (0.75 - 0.1 * r.mach - x) / 0.025);
  }
  EXPECT_NEAR(*out.min_stability_margin_cal, least, 0.02);
  EXPECT_LE(*out.min_stability_margin_cal, *out.stability_margin_rail_exit_cal);
  // In a cross wind the air meets the rocket on the rail at an angle, and
  // the CP there is the angle's.
  Recorder windy;
  const FlightSetup w = with_cp(0.75, 4);
  const FlightSummary blown = fly(w, &windy);
  const Row* off = windy.event(event_rail_exit);
  const double alpha =
      std::atan2(4 * std::pow(off->altitude_m / 10, 1.0 / 7), off->vertical_velocity_m_s);
  const double cg_off = p.body_mass(p.segment_at(off->time_s), off->time_s).cg_m;
  EXPECT_NEAR(*blown.stability_margin_rail_exit_cal,
              (0.75 - 0.1 * off->mach - 0.05 * alpha - cg_off) / 0.025, 1e-9);
  const double cg_full = p.body_mass(0, 0).cg_m;
  EXPECT_EQ(out.warnings & (warning_unstable | warning_marginal_stability), 0u);
  // Half a caliber either side of the CG at the launch, the CG moving
  // forwards as the booster burns: marginal, unstable.
  EXPECT_TRUE(fly(with_cp(cg_full + 0.0125, 0, 0)).warnings & warning_marginal_stability);
  EXPECT_TRUE(fly(with_cp(cg_full - 0.0125, 0, 0)).warnings & warning_unstable);
  // Without a shape's lift, no margin.
  EXPECT_EQ(fly(two_stage_rocket()).min_stability_margin_cal, std::nullopt);
}

TEST(PhysicalVehicle, AVehicleThatCannotFlyIsRefused) {
  const auto refused = [](void (*spoil)(Vehicle&)) {
    FlightSetup s = two_stage_rocket();
    auto v = std::make_shared<Vehicle>(*s.vehicle);
    spoil(*v);
    s.vehicle = v;
    const FlightSummary out = fly(s);
    return out.status == FlightStatus::error && !out.error_reason.empty();
  };
  EXPECT_TRUE(refused([](Vehicle& v) { v.stages.clear(); }));
  EXPECT_TRUE(refused([](Vehicle& v) { v.motors[0].stage = 2; }));
  EXPECT_TRUE(refused([](Vehicle& v) { v.motors[0].burnt.mass_kg = 1; }));
  EXPECT_TRUE(refused([](Vehicle& v) { v.motors[1].ignition.delay_s = -1; }));
  EXPECT_TRUE(refused([](Vehicle& v) { v.stages[1].separation.stage = 5; }));
  EXPECT_FALSE(refused([](Vehicle&) {}));
}

}  // namespace
}  // namespace volo::physical
