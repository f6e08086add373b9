// The turning flight against its closed forms: the pitch's oscillation and
// its damping, the exhaust's share of the angular momentum, the rail's hold
// to the last guide, the point mass it equals without wind, the turn into
// the wind, an unstable rocket, and the step control's convergence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physical/atmosphere.h"
#include "physical/constants.h"
#include "physical/flight.h"
#include "physical/turning.h"
#include "tests/support/flight_rows.h"
#include "tests/support/turning_rockets.h"

namespace volo::physical {
namespace {

using testing::c6_airframe;
using testing::SyntheticAirframe;
using testing::turning_c6_rocket;

using Recorder = testing::RowRecorder;

// The pitch alone, the rocket held at a constant airspeed straight up in
// still air after burnout: its motion is the turning equations' pitch and
// rate, stepped by the classical Runge-Kutta rule with steps a thousandth of
// the swing. The upward crossings of zero give the period, the peaks the
// amplitude's decay.
struct Swing {
  double period_s;
  double decay_per_s;  // the logarithm of the peaks' ratio per second
};

Swing swing(const FlightSetup& setup, double airspeed_m_s, double expected_period_s) {
  const TurningMotion motion(setup);
  const int segment = static_cast<int>(setup.thrust.points().size()) - 1;
  const double t = setup.thrust.burn_time_s() + 1;
  const Phase free{PhaseKind::free, 0};
  const auto pitch_slope = [&](double pitch, double rate, double& dp, double& dr) {
    const TurningState y{0, 100, 0, airspeed_m_s, pitch, rate};
    const TurningState f = motion.slope(t, y, segment, free);
    dp = f[PITCH];
    dr = f[PITCH_RATE];
  };
  const double h = expected_period_s / 1000;
  double p = 0.01, r = 0, time = 0;
  std::vector<double> crossings, peaks, peak_times;
  double last_p = p, last_r = r;
  for (int i = 0; i < 8000; ++i) {
    double k1p, k1r, k2p, k2r, k3p, k3r, k4p, k4r;
    pitch_slope(p, r, k1p, k1r);
    pitch_slope(p + h / 2 * k1p, r + h / 2 * k1r, k2p, k2r);
    pitch_slope(p + h / 2 * k2p, r + h / 2 * k2r, k3p, k3r);
    pitch_slope(p + h * k3p, r + h * k3r, k4p, k4r);
    p += h / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
    r += h / 6 * (k1r + 2 * k2r + 2 * k3r + k4r);
    time += h;
    if (last_p < 0 && p >= 0) crossings.push_back(time - h * p / (p - last_p));
    if (last_r > 0 && r <= 0) {  // a peak: the rate through zero
      peaks.push_back(p);
      peak_times.push_back(time);
    }
    last_p = p;
    last_r = r;
  }
  Swing s;
  s.period_s = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
  s.decay_per_s = std::log(peaks.front() / peaks.back()) / (peak_times.back() - peak_times.front());
  return s;
}

TEST(PhysicalTurning, SmallSwingsOfThePitchAtTheNormalForcesFrequency) {
  // Undamped: omega^2 = CNα q A (x_cp - x_cg) / I; with the damping's moment
  // -c w, c = (rho / 2) v D, the swing decays as e^(-c t / 2I) at
  // sqrt(omega^2 - (c / 2I)^2).
  auto airframe = c6_airframe();
  const double airspeed = 80;
  const FlightSetup probe = turning_c6_rocket(airframe);
  const BodyMass burnt = body_mass(airframe->burnt, {});
  const double rho = Atmosphere(probe.site).density(100);
  const double q = 0.5 * rho * airspeed * airspeed;
  const double area = pi * probe.diameter_m * probe.diameter_m / 4;
  const double omega = std::sqrt(airframe->cn_alpha * q * area * (airframe->cp_m - burnt.cg_m) /
                                 burnt.inertia_kg_m2);
  for (const double damping_m4 : {0.0, 8e-5, 4e-4}) {
    airframe->damping_m4 = damping_m4;
    const FlightSetup setup = turning_c6_rocket(airframe);
    const double sigma = 0.5 * rho * airspeed * damping_m4 / (2 * burnt.inertia_kg_m2);
    const double damped = std::sqrt(omega * omega - sigma * sigma);
    const Swing s = swing(setup, airspeed, 2 * pi / damped);
    EXPECT_NEAR(s.period_s, 2 * pi / damped, 1e-4 * (2 * pi / damped)) << damping_m4;
    EXPECT_NEAR(s.decay_per_s, sigma, 1e-3 * omega) << damping_m4;
  }
}

TEST(PhysicalTurning, TheExhaustCarriesAwayItsAngularMomentum) {
  // Two point masses, 1 kg at 0.2 m and 0.5 kg at x2, the second shedding
  // r kg/s: the CG (0.2 + 0.5 x2) / 1.5, and I' = -r (x2 - x_cg)^2 (the CG's
  // own motion adds nothing to the inertia about it). Shed at the nozzle
  // itself, the mass leaves with its own angular momentum and the rest turns
  // on unchanged; shed nearer the CG, the jet damps the rate by
  // r (l^2 - d^2) w / I, l the nozzle's distance from the CG and d the
  // shedding mass's.
  struct Case {
    double x2, nozzle, rate;
  };
  const Case cases[] = {{0.6, 0.6, 0.1}, {0.5, 0.6, 0.1}, {0.4, 0.8, 0.05}, {0.6, 0.6, 0}};
  for (const Case& c : cases) {
    const double r = 0.2;  // kg/s
    const MassMoments at{1.5, 0.2 + 0.5 * c.x2, 0.04 + 0.5 * c.x2 * c.x2};
    const MassMoments rate{-r, -r * c.x2, -r * c.x2 * c.x2};
    const BodyMass b = body_mass(at, rate);
    const double cg = (0.2 + 0.5 * c.x2) / 1.5;
    const double inertia = (0.2 - cg) * (0.2 - cg) + 0.5 * (c.x2 - cg) * (c.x2 - cg);
    EXPECT_NEAR(b.cg_m, cg, 1e-15);
    EXPECT_NEAR(b.inertia_kg_m2, inertia, 1e-15);
    EXPECT_NEAR(b.inertia_rate_kg_m2_s, -r * (c.x2 - cg) * (c.x2 - cg), 1e-15);
    const double l = c.nozzle - cg, d = c.x2 - cg;
    EXPECT_NEAR(pitch_acceleration(b, 0, c.nozzle, c.rate), -r * (l * l - d * d) * c.rate / inertia,
                1e-14)
        << c.x2 << " " << c.nozzle;
    // A moment alone turns it by M / I.
    EXPECT_NEAR(pitch_acceleration(b, 0.3, c.nozzle, 0), 0.3 / inertia, 1e-12 * (0.3 / inertia));
  }
}

TEST(PhysicalTurning, InStillAirOnAVerticalRailItFliesAsThePointMass) {
  // The same forces, stepped at the turning flight's own tolerance: within
  // 1e-4 (the ejection's speed, the most sensitive, within 4e-5).
  Recorder turning_rows;
  const FlightSummary turning = fly(turning_c6_rocket(), &turning_rows);
  const FlightSummary point = fly(testing::c6_rocket());
  ASSERT_EQ(turning.status, FlightStatus::ok);
  for (const auto& [got, want] :
       {std::pair{*turning.apogee_m, *point.apogee_m},
        {*turning.apogee_time_s, *point.apogee_time_s},
        {*turning.burnout_velocity_m_s, *point.burnout_velocity_m_s},
        {*turning.rail_exit_velocity_m_s, *point.rail_exit_velocity_m_s},
        {turning.max_velocity_m_s, point.max_velocity_m_s},
        {*turning.ejection_velocity_m_s, *point.ejection_velocity_m_s},
        {*turning.landing_time_s, *point.landing_time_s}}) {
    EXPECT_NEAR(got, want, 1e-4 * want);
  }
  EXPECT_EQ(*turning.landing_distance_m, 0);
  EXPECT_EQ(*turning.burnout_pitch_deg, 0);
  EXPECT_EQ(*turning.max_angle_of_attack_deg, 0);
  for (const Row& r : turning_rows.rows) {
    EXPECT_TRUE(r.turning);
    EXPECT_EQ(r.pitch_deg, 0);
    EXPECT_EQ(r.angle_of_attack_deg, 0);
  }
}

TEST(PhysicalTurning, TheRailHoldsItsAngleUntilTheLastGuideLeaves) {
  // The guide 30 cm ahead of the aft end, which stands at the rail's foot:
  // off a 1 m rail leaning 10 degrees, free after 0.7 m, still at the rail's
  // angle whatever the wind.
  auto airframe = c6_airframe();
  airframe->guides = {0.2, 0.5};
  FlightSetup setup = turning_c6_rocket(airframe);
  setup.angle_deg = 10;
  setup.wind_m_s = 5;
  Recorder rows;
  fly(setup, &rows);
  const Row* exit = rows.event(event_rail_exit);
  ASSERT_NE(exit, nullptr);
  const double along = exit->downrange_m * sin_degrees(10) + exit->altitude_m * cos_degrees(10);
  EXPECT_NEAR(along, 0.7, 1e-6);
  EXPECT_NEAR(exit->downrange_m / exit->altitude_m, std::tan(10 * pi / 180), 1e-12);
  for (const Row& r : rows.rows) {
    if (r.time_s <= exit->time_s) {
      EXPECT_EQ(r.pitch_deg, setup.angle_deg * (pi / 180) * degrees_per_radian);
    }
  }
  // A guide beyond the rail's top: free from the lift-off.
  airframe->guides = {-0.6, 0.5};
  const FlightSummary free = fly(turning_c6_rocket(airframe));
  EXPECT_EQ(*free.rail_exit_velocity_m_s, 0);
}

TEST(PhysicalTurning, InWindItTurnsIntoTheWindAndWarns) {
  // A heavy rocket slow off a short rail, in a wind blowing downrange: it
  // leans upwind (negative pitch) by burnout, well beyond 20 degrees; the
  // point mass, which flies into the relative wind at once, has no pitch.
  FlightSetup setup = turning_c6_rocket();
  setup.rail_m = 0.5;
  setup.wind_m_s = 8;
  Recorder rows;
  const FlightSummary s = fly(setup, &rows);
  ASSERT_EQ(s.status, FlightStatus::ok);
  EXPECT_LT(*s.burnout_pitch_deg, -20);
  EXPECT_NE(s.warnings & warning_weathercocking, 0u);
  EXPECT_GT(*s.max_angle_of_attack_deg, 0);
  // The gentle breeze leaves it within the limits.
  setup.wind_m_s = 1;
  setup.rail_m = 1;
  const FlightSummary calm = fly(setup);
  EXPECT_GT(*calm.burnout_pitch_deg, -20);
  EXPECT_EQ(calm.warnings & (warning_weathercocking | warning_high_angle_of_attack), 0u);
}

TEST(PhysicalTurning, AnUnstableRocketTumblesWarnsAndStillLands) {
  // The CP ahead of the CG: any angle of attack grows. The rocket tumbles,
  // the summary warns, and the flight comes down in its ordinary count of
  // steps.
  auto airframe = c6_airframe();
  airframe->cp_m = 0.2;
  FlightSetup setup = turning_c6_rocket(airframe);
  setup.wind_m_s = 2;
  Recorder rows;
  const FlightSummary s = fly(setup, &rows);
  ASSERT_EQ(s.status, FlightStatus::ok) << s.error_reason;
  ASSERT_TRUE(s.landing_time_s);
  EXPECT_GT(*s.max_angle_of_attack_deg, 10);
  EXPECT_NE(s.warnings & warning_high_angle_of_attack, 0u);
  double widest = 0;
  for (const Row& r : rows.rows) widest = std::max(widest, std::fabs(r.pitch_deg));
  EXPECT_GT(widest, 90);
}

TEST(PhysicalTurning, ApogeeAndLandingWithinATenThousandthOfAHundredTimesFiner) {
  // Ordinary and very stiff rockets (a fin area four times too large on
  // light airframe: the pitch swings ten times a second), in calm and wind.
  auto stiff = c6_airframe();
  stiff->cn_alpha = 48;
  stiff->damping_m4 = 3.2e-4;
  stiff->cp_m = 0.45;
  struct Case {
    std::shared_ptr<SyntheticAirframe> airframe;
    double wind, rail, angle;
  };
  const Case cases[] = {{c6_airframe(), 0, 1, 0},  {c6_airframe(), 4, 1, 5},
                        {c6_airframe(), 8, 0.5, 0}, {stiff, 4, 1, 0},
                        {stiff, 8, 1, -5}};
  for (const Case& c : cases) {
    FlightSetup setup = turning_c6_rocket(c.airframe);
    setup.wind_m_s = c.wind;
    setup.rail_m = c.rail;
    setup.angle_deg = c.angle;
    FlightSetup fine = setup;
    fine.tolerance = {setup.tolerance.relative / 100, setup.tolerance.absolute / 100};
    fine.turning_tolerance = {setup.turning_tolerance.relative / 100,
                              setup.turning_tolerance.absolute / 100};
    fine.descent_tolerance = {setup.descent_tolerance.relative / 100,
                              setup.descent_tolerance.absolute / 100};
    const FlightSummary a = fly(setup), b = fly(fine);
    ASSERT_EQ(a.status, FlightStatus::ok);
    const double scale = std::max(std::fabs(*b.landing_distance_m), *b.apogee_m);
    EXPECT_NEAR(*a.apogee_m, *b.apogee_m, 1e-4 * *b.apogee_m) << c.wind;
    EXPECT_NEAR(*a.apogee_time_s, *b.apogee_time_s, 1e-4 * *b.apogee_time_s) << c.wind;
    EXPECT_NEAR(*a.landing_time_s, *b.landing_time_s, 1e-4 * *b.landing_time_s) << c.wind;
    EXPECT_NEAR(*a.landing_distance_m, *b.landing_distance_m, 1e-4 * scale) << c.wind;
    EXPECT_NEAR(*a.burnout_pitch_deg, *b.burnout_pitch_deg, 1e-3) << c.wind;
  }
}

}  // namespace
}  // namespace volo::physical
