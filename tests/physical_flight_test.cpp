// The physical flight against closed forms, and its rows, events, delays,
// warnings and statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physical/atmosphere.h"
#include "physical/constants.h"
#include "physical/flight.h"
#include "physical/powers.h"
#include "physical/wind.h"
#include "tests/support/flight_rows.h"
#include "tests/support/physical_rockets.h"

namespace volo::physical {
namespace {

using testing::c6_rocket;
using testing::k1000t_rocket;

using Recorder = testing::RowRecorder;

// A vertical rocket in vacuum with a constant thrust and mass: 2 kg, 100 N
// for 2 s, a 1.5 m rail, no parachute: it falls freely to the ground.
FlightSetup vacuum_rocket() {
  FlightSetup s;
  s.thrust = ThrustCurve::constant(100, 2);
  s.full_mass_kg = s.empty_mass_kg = 2;
  s.diameter_m = 0.05;
  s.drag = DragCoefficient(0);
  s.rail_m = 1.5;
  return s;
}

TEST(PhysicalFlight, VacuumWithConstantThrustAndMassFollowsTheFormulas) {
  const double g = standard_gravity_m_s2;
  const double a = 100.0 / 2 - g;
  const double burnout_v = a * 2, burnout_h = a * 2 * 2 / 2;
  const double apogee = burnout_h + burnout_v * burnout_v / (2 * g);
  const double apogee_t = 2 + burnout_v / g;
  Recorder rec;
  const FlightSummary s = fly(vacuum_rocket(), &rec);
  EXPECT_EQ(s.status, FlightStatus::ok);
  EXPECT_EQ(*s.liftoff_time_s, 0);
  EXPECT_NEAR(*s.burnout_velocity_m_s, burnout_v, 1e-9 * burnout_v);
  EXPECT_NEAR(*s.burnout_height_m, burnout_h, 1e-9 * burnout_h);
  EXPECT_NEAR(*s.apogee_m, apogee, 1e-9 * apogee);
  EXPECT_NEAR(*s.rail_exit_velocity_m_s, std::sqrt(2 * a * 1.5), 1e-6);
  EXPECT_NEAR(s.max_velocity_m_s, burnout_v, 1e-9 * burnout_v);
  EXPECT_NEAR(s.max_acceleration_m_s2, a, 1e-9);
  EXPECT_NEAR(s.liftoff_thrust_to_weight, 100 / (2 * g), 1e-12);
  // Each event where the formulas put it, to well within a millisecond.
  struct Expected {
    unsigned event;
    double time_s;
  };
  const Expected times[] = {
      {event_rail_exit, std::sqrt(2 * 1.5 / a)},
      {event_burnout, 2},
      {event_max_velocity, 2},
      {event_apogee, apogee_t},
      {event_landing, apogee_t + std::sqrt(2 * apogee / g)},
  };
  for (const Expected& e : times) {
    const Row* row = rec.event(e.event);
    ASSERT_NE(row, nullptr) << event_names(e.event);
    EXPECT_NEAR(row->time_s, e.time_s, 1e-6) << event_names(e.event);
  }
  // The ballistic fall: no ejection without a device or a delay.
  EXPECT_NEAR(*s.landing_time_s, apogee_t + std::sqrt(2 * apogee / g), 1e-6);
  EXPECT_NEAR(*s.landing_velocity_m_s, std::sqrt(2 * g * apogee), 1e-6 * apogee);
  EXPECT_FALSE(rec.event(event_ejection));
  EXPECT_FALSE(s.descent_rate_m_s) << "no parachute to descend under";
  EXPECT_NEAR(*s.optimum_delay_s, apogee_t - 2, 1e-6);
  EXPECT_EQ(*s.landing_distance_m, 0);
}

TEST(PhysicalFlight, FallingFreelyWithDragTowardsItsTerminalVelocity) {
  // From rest at the apogee, straight down in still air under a drag
  // 1/2 rho v^2 Cd A: v^2 = v_t^2 (1 - e^(-2 g h / v_t^2)) after falling h,
  // in a time (v_t / g) acosh(e^(g h / v_t^2)), with v_t = sqrt(2 m g /
  // (rho Cd A)). The air thickens on the way down: the flight lies between
  // the fall through the apogee's air and through the ground's.
  FlightSetup s = c6_rocket();
  s.recovery.clear();
  s.drag = DragCoefficient(3);
  const FlightSummary out = fly(s);
  ASSERT_TRUE(out.landing_time_s);
  const double g = standard_gravity_m_s2, h = *out.apogee_m;
  const double area = 3 * pi * s.diameter_m * s.diameter_m / 4;
  const Atmosphere air(s.site);
  struct Fall {
    double speed, time;
  };
  const auto fall = [&](double rho) {
    const double vt2 = 2 * s.empty_mass_kg * g / (rho * area), vt = std::sqrt(vt2);
    return Fall{vt * std::sqrt(1 - std::exp(-2 * g * h / vt2)),
                vt / g * std::acosh(std::exp(g * h / vt2))};
  };
  const Fall thin = fall(air.at(h).density_kg_m3), thick = fall(air.at(0).density_kg_m3);
  EXPECT_LT(*out.landing_velocity_m_s, thin.speed);
  EXPECT_GT(*out.landing_velocity_m_s, thick.speed);
  const double fall_time = *out.landing_time_s - *out.apogee_time_s;
  EXPECT_GT(fall_time, thin.time);
  EXPECT_LT(fall_time, thick.time);
  // Nearly at its terminal velocity by then: within 1% of it at the ground.
  EXPECT_NEAR(*out.landing_velocity_m_s, thick.speed, 0.01 * thick.speed);
  EXPECT_TRUE(out.warnings & warning_hard_landing);
}

TEST(PhysicalFlight, ImpulseFlownInVacuumGivesTheRocketEquation) {
  // The mass falls with the impulse delivered, so the speed gained after
  // liftoff is v_e ln(m_liftoff / m_empty), v_e = impulse / propellant,
  // less what gravity takes until burnout.
  for (const FlightSetup& rocket : {c6_rocket(), k1000t_rocket()}) {
    FlightSetup s = rocket;
    s.drag = DragCoefficient(0);
    s.recovery.clear();
    const FlightSummary out = fly(s);
    const ThrustCurve& c = s.thrust;
    const double t0 = *out.liftoff_time_s;
    const double propellant = s.full_mass_kg - s.empty_mass_kg;
    const double m0 =
        s.full_mass_kg - propellant * c.impulse_ns(c.segment_at(t0), t0) / c.total_impulse_ns();
    const double v_e = c.total_impulse_ns() / propellant;
    const double expected =
        v_e * std::log(m0 / s.empty_mass_kg) - standard_gravity_m_s2 * (c.burn_time_s() - t0);
    EXPECT_NEAR(*out.burnout_velocity_m_s, expected, 1e-7 * expected);
  }
}

TEST(PhysicalFlight, UnderParachutesTheDescentEndsAtTerminalVelocity) {
  // sqrt(2 m g / (rho Cd A)) at the ground, with the drag areas of the
  // parachutes open: the descent rates the summary gives, and the speed the
  // flight reaches on touching down. That is a little faster, as the speed
  // lags the terminal one, which falls as the air thickens: by the
  // relaxation time v_t / (2 g) times the rate ln v_t falls at, v_t / (2 H)
  // with H the density's scale height, the fraction v_t^2 / (4 g H).
  const double rho = Atmosphere().at(0).density_kg_m3, g = standard_gravity_m_s2;
  // rho'/rho = e L / T at the ground, e the troposphere's density exponent.
  const double scale_height_m =
      sea_level_temperature_k / (troposphere_density_exponent * -troposphere_lapse_k_m);
  const auto lagging = [&](double vt) { return vt * (1 + vt * vt / (4 * g * scale_height_m)); };
  const auto area = [](const RecoveryDevice& d) {
    return d.parachute.cd * pi * d.parachute.diameter_m * d.parachute.diameter_m / 4;
  };
  const FlightSetup c6 = c6_rocket(), k = k1000t_rocket();
  const double m6 = c6.empty_mass_kg, mk = k.empty_mass_kg;
  const double c6_rate = std::sqrt(2 * m6 * g / (rho * area(c6.recovery[0])));
  const double drogue = std::sqrt(2 * mk * g / (rho * area(k.recovery[0])));
  const double main = std::sqrt(2 * mk * g / (rho * (area(k.recovery[0]) + area(k.recovery[1]))));
  const FlightSummary a = fly(c6), b = fly(k);
  EXPECT_NEAR(*a.descent_rate_m_s, c6_rate, 1e-9 * c6_rate);
  EXPECT_NEAR(*a.devices[0].descent_rate_m_s, c6_rate, 1e-9 * c6_rate);
  EXPECT_NEAR(*a.landing_velocity_m_s, lagging(c6_rate), 1e-5 * c6_rate);
  EXPECT_NEAR(*b.devices[0].descent_rate_m_s, drogue, 1e-9 * drogue);
  EXPECT_NEAR(*b.devices[1].descent_rate_m_s, main, 1e-9 * main);
  EXPECT_NEAR(*b.descent_rate_m_s, main, 1e-9 * main);
  EXPECT_NEAR(*b.landing_velocity_m_s, lagging(main), 1e-5 * main);
  // A main opened just above the ground has no time to slow the rocket: the
  // descent rate is still the steady one under it, the landing harder.
  FlightSetup low = k;
  low.recovery[1].altitude_m = 2;
  const FlightSummary c = fly(low);
  EXPECT_NEAR(*c.descent_rate_m_s, main, 1e-9 * main);
  EXPECT_GT(*c.landing_velocity_m_s, 1.5 * main);
  EXPECT_TRUE(c.warnings & warning_hard_landing);
}

TEST(PhysicalFlight, EachParachuteOpensWithTheDragOfItsSpeedThroughTheAir) {
  // The load as a device opens is 1/2 rho v^2 Cd A at its height and speed
  // through the air, the rows there giving the state; the drogue of the K
  // rocket opens at the apogee, in a wind, the main at its altitude.
  FlightSetup k = k1000t_rocket();
  k.wind_m_s = 5;
  Recorder rec;
  const FlightSummary out = fly(k, &rec);
  const Atmosphere air(k.site);
  const WindProfile wind(k.wind_m_s, k.wind_exponent);
  const Event events[] = {event_ejection, event_main_opening};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Row* row = rec.event(events[i]);
    ASSERT_NE(row, nullptr);
    const DeviceOpening& d = out.devices[i];
    const Parachute& p = k.recovery[i].parachute;
    const double rx = row->horizontal_velocity_m_s - wind.at(row->altitude_m);
    const double v = std::hypot(rx, row->vertical_velocity_m_s);
    const double load = 0.5 * air.at(row->altitude_m).density_kg_m3 * v * v * p.cd * pi *
                        p.diameter_m * p.diameter_m / 4;
    EXPECT_EQ(*d.time_s, row->time_s);
    EXPECT_EQ(*d.altitude_m, row->altitude_m);
    EXPECT_NEAR(*d.velocity_m_s, v, 1e-9 * v);
    EXPECT_NEAR(*d.load_n, load, 1e-9 * load);
  }
  EXPECT_NEAR(*out.devices[1].altitude_m, 150, 0.1);
  EXPECT_EQ(*out.devices[0].time_s, *out.apogee_time_s);
}

// The optimum delay is the coast from burnout to the apogee of the flight
// without recovery: the same bits whatever delay is flown, with the motor's
// delays listed or not, to the ground or to the apogee.
TEST(PhysicalFlight, TheOptimumDelayIsTheSameForEveryDelay) {
  FlightSetup bare = c6_rocket();
  bare.recovery.clear();
  bare.delay_s.reset();
  bare.to_apogee = true;
  const FlightSummary without = fly(bare);
  const double optimum = *without.apogee_time_s - bare.thrust.burn_time_s();
  ASSERT_EQ(*without.optimum_delay_s, optimum);
  for (const double delay : {0.0, 3.0, 5.0, 5.6, 7.0, 9.0, 60.0}) {
    for (const bool listed : {false, true}) {
      for (const bool to_apogee : {false, true}) {
        FlightSetup s = c6_rocket();
        s.delay_s = delay;
        if (listed) s.listed_delays_s = {3, 5, 7};
        s.to_apogee = to_apogee;
        const FlightSummary out = fly(s);
        EXPECT_EQ(*out.optimum_delay_s, optimum) << delay << (listed ? " listed" : "");
      }
    }
  }
  // The ejection before the apogee lowers the apogee; the optimum is still
  // the coast to the higher one.
  FlightSetup early = c6_rocket();
  early.delay_s = 3;
  EXPECT_LT(*fly(early).apogee_m, *without.apogee_m - 10);
}

TEST(PhysicalFlight, DriftUnderAParachuteIsTheWindTimesTheDescent) {
  FlightSetup s = c6_rocket();
  s.wind_m_s = 4;
  s.wind_exponent = 0;  // the same wind at every height
  s.delay_s.reset();    // ejected at the apogee
  const FlightSummary out = fly(s);
  Recorder rec;
  fly(s, &rec);
  const Row* apogee = rec.event(event_apogee);
  ASSERT_NE(apogee, nullptr);
  const double descent_s = *out.landing_time_s - *out.apogee_time_s;
  const double drift = *out.landing_distance_m - apogee->downrange_m;
  // Less a lag while the rocket takes up the wind from its speed at the
  // apogee, at most (wind - speed) v_t / g: v_t / g is the time constant of a
  // drag that balances the weight at the descent rate v_t, and the drag is
  // greater while the rocket still moves across the wind.
  const double lag_bound =
      (4 - apogee->horizontal_velocity_m_s) * *out.descent_rate_m_s / standard_gravity_m_s2;
  EXPECT_LT(drift, 4 * descent_s);
  EXPECT_GT(drift, 4 * descent_s - lag_bound);
  EXPECT_LT(lag_bound, 0.02 * 4 * descent_s);
  // The rocket turned into the wind on the way up.
  EXPECT_LT(apogee->downrange_m, 0);
}

// Both tolerances, the climb's and the stiff descent's, are the loosest that
// keep these figures within 1e-4 of the same flight's with tolerances a
// hundred times finer, and within it of a flight with them halved.
TEST(PhysicalFlight, FiguresConvergedWithAHundredTimesFinerTolerances) {
  FlightSetup windy = c6_rocket();
  windy.wind_m_s = 5;
  windy.angle_deg = 5;
  FlightSetup fast_ejection = c6_rocket();  // at 80 m/s
  fast_ejection.delay_s = 1;
  fast_ejection.wind_m_s = 3;
  FlightSetup late_ejection = c6_rocket();  // falling at 24 m/s
  late_ejection.delay_s = 7.9;
  late_ejection.wind_m_s = -1;
  late_ejection.recovery[0].parachute.diameter_m = 0.7;
  FlightSetup windy_k1000t = k1000t_rocket();
  windy_k1000t.wind_m_s = 6;
  FlightSetup mountain = windy;
  mountain.site = LaunchSite{1500, 30.0, 850.0};
  mountain.wind_m_s = -6;
  const auto scaled = [](FlightSetup s, double factor) {
    s.tolerance = {s.tolerance.relative * factor, s.tolerance.absolute * factor};
    s.descent_tolerance = {s.descent_tolerance.relative * factor,
                           s.descent_tolerance.absolute * factor};
    return s;
  };
  for (const FlightSetup& rocket : {c6_rocket(), windy, fast_ejection, late_ejection,
                                    k1000t_rocket(), windy_k1000t, mountain}) {
    const FlightSummary a = fly(rocket);
    for (double factor : {0.01, 0.5}) {
      SCOPED_TRACE(factor);
      const FlightSummary b = fly(scaled(rocket, factor));
      ASSERT_TRUE(a.landing_time_s && b.landing_time_s);
      const auto close = [](double got, double want) {
        return std::fabs(got - want) <= 1e-4 * std::fabs(want);
      };
      EXPECT_TRUE(close(*a.apogee_m, *b.apogee_m)) << *a.apogee_m << " " << *b.apogee_m;
      EXPECT_TRUE(close(*a.landing_time_s, *b.landing_time_s)) << *a.landing_time_s;
      EXPECT_TRUE(close(*a.landing_distance_m, *b.landing_distance_m)) << *a.landing_distance_m;
      EXPECT_TRUE(close(*a.landing_velocity_m_s, *b.landing_velocity_m_s))
          << *a.landing_velocity_m_s;
    }
  }
}

TEST(PhysicalFlight, RowsAtTheCadenceAndAtEveryEventInOrder) {
  FlightSetup s = c6_rocket();
  s.wind_m_s = 3;
  s.angle_deg = 5;
  Recorder rec;
  const FlightSummary out = fly(s, &rec);
  ASSERT_FALSE(rec.rows.empty());
  std::vector<std::string> events;
  long cadence = 0;
  double previous = -1;
  for (const Row& r : rec.rows) {
    EXPECT_GT(r.time_s, previous);
    previous = r.time_s;
    if (r.events) events.push_back(event_names(r.events));
    if (r.time_s == cadence * 0.1) {
      ++cadence;
    } else {
      EXPECT_NE(r.events, 0u) << "a row off the cadence marks an event, at " << r.time_s;
    }
  }
  EXPECT_EQ(cadence, static_cast<long>(*out.landing_time_s / 0.1) + 1) << "no cadence row missing";
  const std::vector<std::string> expected = {"liftoff",  "rail_exit", "max_velocity", "burnout",
                                             "ejection", "apogee",    "landing"};
  EXPECT_EQ(events, expected);
  const Row& first = rec.rows.front();
  EXPECT_EQ(first.time_s, 0);
  EXPECT_EQ(first.thrust_n, 0);
  EXPECT_DOUBLE_EQ(first.mass_g, 69);
  const Row& last = rec.rows.back();
  EXPECT_EQ(last.altitude_m, 0);
  EXPECT_EQ(last.downrange_m, *out.landing_distance_m);
  // Where the rail ends the rocket is on the rail's line, a rail's length out.
  const Row& exit = *rec.event(event_rail_exit);
  EXPECT_NEAR(std::hypot(exit.downrange_m, exit.altitude_m), 1.0, 1e-3 * 20 * 1e-3);
  EXPECT_NEAR(exit.downrange_m / exit.altitude_m, std::tan(5 * pi / 180), 1e-9);
  // The apogee row is where the climb ends; the burnout row has no thrust.
  EXPECT_NEAR(rec.event(event_apogee)->vertical_velocity_m_s, 0, 1e-6);
  EXPECT_EQ(rec.event(event_burnout)->time_s, s.thrust.burn_time_s());
  EXPECT_EQ(rec.event(event_burnout)->thrust_n, 0);
  EXPECT_EQ(rec.event(event_ejection)->time_s, s.thrust.burn_time_s() + 5);
  // Rows at a coarser cadence are the same flight: the summary does not
  // depend on them.
  s.interval_s = 0.5;
  Recorder coarse;
  const FlightSummary other = fly(s, &coarse);
  EXPECT_EQ(*other.apogee_m, *out.apogee_m);
  EXPECT_EQ(other.max_acceleration_m_s2, out.max_acceleration_m_s2);
  EXPECT_LT(coarse.rows.size(), rec.rows.size());
}

TEST(PhysicalFlight, DualDeploymentOpensTheMainAtItsHeight) {
  Recorder rec;
  const FlightSetup s = k1000t_rocket();
  const FlightSummary out = fly(s, &rec);
  const Row* main = rec.event(event_main_opening);
  ASSERT_NE(main, nullptr);
  EXPECT_NEAR(main->altitude_m, 150, std::fabs(main->vertical_velocity_m_s) * 1e-3);
  EXPECT_EQ(main->time_s, *find_opening(out, Deploy::altitude)->time_s);
  EXPECT_EQ(*out.ejection_time_s, *out.apogee_time_s);
  EXPECT_FALSE(out.warnings & warning_transonic) << "a drag curve was given";
  EXPECT_GT(out.max_mach, 1);
}

TEST(PhysicalFlight, RecommendedDelayIsTheListedOneSlowestAtEjection) {
  FlightSetup s = c6_rocket();
  s.listed_delays_s = {3, 5, 7};
  s.delay_s.reset();
  const FlightSummary out = fly(s);
  ASSERT_TRUE(out.recommended_delay_s);
  double slowest = 1e9;
  for (double d : s.listed_delays_s) {
    FlightSetup fixed = c6_rocket();
    fixed.delay_s = d;
    const FlightSummary f = fly(fixed);
    slowest = std::min(slowest, *f.ejection_velocity_m_s);
    if (d == *out.recommended_delay_s) {
      EXPECT_NEAR(*out.recommended_ejection_velocity_m_s, *f.ejection_velocity_m_s,
                  1e-6 * *f.ejection_velocity_m_s);
    }
  }
  EXPECT_NEAR(*out.recommended_ejection_velocity_m_s, slowest, 1e-6 * slowest);
  // Without a delay given, the recommended one is flown.
  EXPECT_EQ(*out.ejection_time_s, s.thrust.burn_time_s() + *out.recommended_delay_s);
  EXPECT_EQ(*out.recommended_delay_s, 5);
  // A given delay is flown as given, the recommendation still reported.
  s.delay_s = 3;
  const FlightSummary given = fly(s);
  EXPECT_EQ(*given.ejection_time_s, s.thrust.burn_time_s() + 3);
  EXPECT_EQ(*given.recommended_delay_s, 5);
  EXPECT_TRUE(given.warnings & warning_fast_ejection);
}

TEST(PhysicalFlight, WarningsAndStatuses) {
  struct Case {
    const char* what;
    FlightSetup setup;
    unsigned warnings;
    FlightStatus status;
  };
  std::vector<Case> cases;
  cases.push_back({"the C6 rocket", c6_rocket(), 0, FlightStatus::ok});
  FlightSetup heavy = c6_rocket();
  heavy.full_mass_kg += 0.1;
  heavy.empty_mass_kg += 0.1;
  cases.push_back(
      {"heavy", heavy, warning_slow_off_rail | warning_low_thrust_to_weight, FlightStatus::ok});
  FlightSetup early = c6_rocket();
  early.delay_s = 0;
  cases.push_back({"ejected at burnout", early, warning_fast_ejection | warning_hard_opening,
                   FlightStatus::ok});
  FlightSetup late = c6_rocket();
  late.delay_s = 9;
  cases.push_back({"ejected 3 s after the apogee", late,
                   warning_fast_ejection | warning_late_ejection, FlightStatus::ok});
  FlightSetup never = c6_rocket();
  never.delay_s = 60;
  cases.push_back({"landed before the ejection", never, warning_hard_landing | warning_no_ejection,
                   FlightStatus::ok});
  FlightSetup main_high = k1000t_rocket();
  main_high.recovery[1].altitude_m = 1e4;
  cases.push_back(
      {"a main above the apogee", main_high, warning_main_above_apogee, FlightStatus::ok});
  FlightSetup main_late = late;
  main_late.recovery.push_back(opened_at_altitude({0.9, 0.8}, 300));
  cases.push_back({"a main above the rocket at a late ejection", main_late,
                   warning_fast_ejection | warning_late_ejection | warning_main_at_ejection,
                   FlightStatus::ok});
  FlightSetup small_chute = c6_rocket();
  small_chute.recovery[0].parachute.diameter_m = 0.15;
  cases.push_back({"small parachute", small_chute, warning_hard_landing, FlightStatus::ok});
  FlightSetup constant_cd = k1000t_rocket();
  constant_cd.drag = DragCoefficient(0.5);
  cases.push_back(
      {"supersonic with a constant Cd", constant_cd, warning_transonic, FlightStatus::ok});
  FlightSetup grounded = c6_rocket();
  grounded.full_mass_kg = grounded.empty_mass_kg = 2;
  cases.push_back({"heavier than the thrust", grounded, warning_low_thrust_to_weight,
                   FlightStatus::no_liftoff});
  FlightSetup slow = c6_rocket();
  slow.recovery[0].parachute.diameter_m = 10;
  slow.time_limit_s = 30;
  cases.push_back({"still descending", slow, 0, FlightStatus::time_limit});
  for (const Case& c : cases) {
    const FlightSummary s = fly(c.setup);
    EXPECT_EQ(warning_names(s.warnings), warning_names(c.warnings)) << c.what;
    EXPECT_EQ(s.status, c.status) << c.what;
  }
  const FlightSummary grounded_out = fly(grounded);
  EXPECT_FALSE(grounded_out.apogee_m);
  EXPECT_FALSE(grounded_out.landing_time_s);
  const FlightSummary slow_out = fly(slow);
  EXPECT_EQ(slow_out.end_time_s, 30);
  EXPECT_GT(slow_out.end_height_m, 0);
  EXPECT_FALSE(slow_out.landing_time_s);
  // A main that the rocket is already below opens at once, and one above
  // the apogee opens there.
  const FlightSummary main_late_out = fly(main_late), main_high_out = fly(main_high);
  EXPECT_EQ(*main_late_out.devices[1].time_s, *main_late_out.ejection_time_s);
  EXPECT_EQ(*main_high_out.devices[1].time_s, *main_high_out.apogee_time_s);
  // Flown to the apogee, the flight ends there.
  FlightSetup bare = c6_rocket();
  bare.to_apogee = true;
  Recorder rec;
  const FlightSummary bare_out = fly(bare, &rec);
  EXPECT_EQ(rec.rows.back().events & event_apogee, event_apogee);
  EXPECT_EQ(bare_out.end_time_s, *bare_out.apogee_time_s);
  EXPECT_FALSE(bare_out.landing_time_s);
}

TEST(PhysicalFlight, TheSiteAndTheLaunchAngle) {
  // Thinner air at a high, hot site: higher; a leaning rail: downrange.
  FlightSetup high = c6_rocket();
  high.site = LaunchSite{1500, 30.0, {}};
  FlightSetup leaning = c6_rocket();
  leaning.angle_deg = 10;
  const FlightSummary base = fly(c6_rocket()), h = fly(high), l = fly(leaning);
  EXPECT_GT(*h.apogee_m, *base.apogee_m * 1.02);
  EXPECT_LT(*l.apogee_m, *base.apogee_m);
  EXPECT_GT(*l.landing_distance_m, 10);
  EXPECT_EQ(*base.landing_distance_m, 0);
}

// Set-ups no rocket has, each ended at once with its status and a reason:
// nothing loops, and no row holds a value that is not finite.
TEST(PhysicalFlight, HostileSetupsEndWithAStatusAndAReason) {
  struct Case {
    const char* what;
    void (*change)(FlightSetup&);
    FlightStatus status;
    const char* reason;  // a part of it
  };
  const char* const non_finite = "infinite or not a number";
  const char* const stiff = "too stiff to integrate";
  const Case cases[] = {
      {"a ground a thousandth of a kelvin warm",
       [](FlightSetup& s) { s.site.temperature_c = -273.149; }, FlightStatus::error, non_finite},
      {"a ground pressure of 1e300 hPa", [](FlightSetup& s) { s.site.pressure_hpa = 1e300; },
       FlightStatus::error, non_finite},
      {"a wind of 1e200 m/s", [](FlightSetup& s) { s.wind_m_s = 1e200; }, FlightStatus::error,
       non_finite},
      {"a drag curve of Cd 1e308",
       [](FlightSetup& s) {
         s.drag = DragCoefficient(std::vector<MachPoint>{{0.1, 1e308}});
       },
       FlightStatus::error, non_finite},
      // Stiff, but the descent's pair is made for that: it floats.
      {"a parachute a thousand kilometres wide",
       [](FlightSetup& s) { s.recovery[0].parachute.diameter_m = 1e6; }, FlightStatus::time_limit,
       ""},
      {"a body of Cd 1e13", [](FlightSetup& s) { s.drag = DragCoefficient(1e13); },
       FlightStatus::error, stiff},
      {"the time up before the lift-off", [](FlightSetup& s) { s.time_limit_s = 0.01; },
       FlightStatus::time_limit, ""},
      {"more propellant than the rocket weighs", [](FlightSetup& s) { s.empty_mass_kg = -0.01; },
       FlightStatus::error, "the empty mass is not above 0"},
      {"an empty mass above the full one", [](FlightSetup& s) { s.empty_mass_kg = 0.1; },
       FlightStatus::error, "the empty mass is above the full mass"},
      {"a mass that is not a number", [](FlightSetup& s) { s.full_mass_kg = NAN; },
       FlightStatus::error, "not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlightSetup s = c6_rocket();
    c.change(s);
    Recorder rec;
    const FlightSummary out = fly(s, &rec);
    EXPECT_EQ(status_name(out.status), std::string(status_name(c.status)));
    EXPECT_NE(std::string(out.error_reason).find(c.reason), std::string::npos) << out.error_reason;
    EXPECT_FALSE(out.landing_time_s);
    EXPECT_LE(out.end_time_s, s.time_limit_s);
    for (const Row& r : rec.rows) {
      for (double v : {r.time_s, r.altitude_m, r.downrange_m, r.vertical_velocity_m_s,
                       r.horizontal_velocity_m_s, r.acceleration_m_s2, r.mass_g, r.drag_n}) {
        ASSERT_TRUE(std::isfinite(v)) << "at " << r.time_s;
      }
    }
  }
}

TEST(PhysicalFlight, WithoutARailTheRocketFliesFreeFromTheLiftOff) {
  // Straight up in still air it climbs as on a rail.
  FlightSetup free = c6_rocket();
  free.rail_m = 0;
  Recorder rec;
  const FlightSummary out = fly(free, &rec);
  const FlightSummary on_rail = fly(c6_rocket());
  const Row* exit = rec.event(event_rail_exit);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->events, event_liftoff | event_rail_exit);
  EXPECT_EQ(*out.rail_exit_velocity_m_s, 0);
  EXPECT_TRUE(out.warnings & warning_slow_off_rail);
  EXPECT_EQ(out.status, FlightStatus::ok);
  EXPECT_NEAR(*out.apogee_m, *on_rail.apogee_m, 1e-6 * *on_rail.apogee_m);
  // Leaning, or in a wind, a point mass that turns into the relative wind at
  // once is turned over by gravity or the wind as it lifts, its thrust then
  // pointing down: it comes down where it lifted off.
  const auto lean = [](FlightSetup& s) { s.angle_deg = 5; };
  const auto wind = [](FlightSetup& s) { s.wind_m_s = 4; };
  for (void (*change)(FlightSetup&) : {+lean, +wind}) {
    FlightSetup s = free;
    change(s);
    const FlightSummary down = fly(s);
    ASSERT_TRUE(down.landing_time_s);
    EXPECT_EQ(*down.landing_time_s, *down.liftoff_time_s);
    EXPECT_EQ(*down.landing_distance_m, 0);
    EXPECT_FALSE(down.apogee_m);
  }
}

TEST(PhysicalFlight, AMainOpeningJustAboveTheGroundStillLands) {
  for (const double altitude : {1e-300, 1e-9, 0.01}) {
    SCOPED_TRACE(altitude);
    FlightSetup s = k1000t_rocket();
    s.recovery[1].altitude_m = altitude;
    Recorder rec;
    const FlightSummary out = fly(s, &rec);
    EXPECT_EQ(out.status, FlightStatus::ok);
    ASSERT_TRUE(out.landing_time_s);
    EXPECT_EQ(out.end_height_m, 0);
    for (const Row& r : rec.rows) EXPECT_GE(r.altitude_m, 0) << "at " << r.time_s;
    EXPECT_NE(rec.rows.back().events & event_landing, 0u);
  }
}

}  // namespace
}  // namespace volo::physical
