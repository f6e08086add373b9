// The physical flight: a point mass in the vertical plane of the wind, pushed
// by the motor's thrust curve (or by the motors of a vehicle's stages, which
// separate as they burn out), slowed by drag in the site's atmosphere, held
// on the pad until the thrust exceeds its weight, guided by the rail, then
// brought down to the ground under its parachutes, or falling freely without
// one. Integrated by the Dormand-Prince 5(4) pair with steps that end on
// every point of the thrust curves (where the thrust's slope jumps, which a
// step across would smooth over), at burnouts, ignitions and separations, at
// an ejection that opens a parachute and at a parachute's delayed opening,
// and under the parachutes, whose drag makes the motion stiff, by the
// Rosenbrock pair RODAS4 (physical/rosenbrock.h); the other events are
// located on each step's continuous solution. Everything is binary64 in a
// fixed order of operations, so every build gives the same bits.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "physical/airframe.h"
#include "physical/atmosphere.h"
#include "physical/drag_curve.h"
#include "physical/integrator.h"
#include "physical/motor_curve.h"
#include "physical/recovery.h"
#include "physical/vehicle.h"
#include "physical/wind.h"

namespace volo::physical {

// The explicit pair's tolerance, up to the parachutes' opening: the apogee
// and the landing's figures stay within 1e-4 of a hundred times finer over
// the same 300 flights (within 2e-5), where {3e-7, 3e-6} lets the landing
// distance move by 1.5e-4.
inline constexpr Tolerance default_tolerance{1e-7, 1e-6};
// The turning rocket's tolerance, on the rail and in free flight: its pitch
// swings several times a second, and every step follows the swing. The
// loosest of those tried that keeps the apogee and the landing's time and
// distance within 1e-5 of the same flights with tolerances a hundred times
// finer (300 random flights of the tests' turning rocket with random
// normal-force slopes, CPs, damping, winds, rails, leans and delays: within
// 9.4e-6, against 8.5e-5 for {1e-5, 1e-4}); the point mass's own tolerance
// would take five steps for every three of these.
inline constexpr Tolerance default_turning_tolerance{3e-6, 3e-5};
// The stiff descent's tolerance (under the open devices, burnt out): the
// loosest that keeps the landing's time, distance, speed and vertical speed
// within 1e-4 of the same flight's with tolerances a hundred times finer
// (over 300 flights of the tests' rockets with random delays, parachutes,
// winds, rail angles and sites, the velocity's error weighted as below:
// within 9.4e-5, against 2.4e-4 for {1e-4, 1e-5}). The speed at touchdown
// is the most sensitive to the velocity's weight: the wind's profile falls
// to nothing over the last millimetres.
inline constexpr Tolerance default_descent_tolerance{5e-5, 1e-5};
// Under the devices, the error of the velocity relaxes with the drag's time
// constant (a fraction of a second), leaving behind only its share of the
// drift: above the touchdown height, where the landing speed is many time
// constants away, the velocity's error counts for this share of the
// position's against the tolerance; below it, for all of it. (Over the same
// 300 flights the descent takes 27% fewer steps than with all of it
// everywhere, the figures within 9.4e-5 against 8.1e-5; a share of 1/100
// lets the drift's error reach 3.3e-4.)
inline constexpr double descent_velocity_error_share = 0.1;
inline constexpr double descent_touchdown_height_m = 50;

struct FlightSetup {
  ThrustCurve thrust;
  double full_mass_kg = 0;   // at ignition
  double empty_mass_kg = 0;  // at burnout
  double diameter_m = 0;     // the reference diameter of the drag and of the margin's calibers
  DragCoefficient drag;
  std::shared_ptr<const BodyDrag> body_drag;  // when set, the body's drag in place of `drag`
  // When set, the rocket turns (turning.h): a rigid body pitching in the
  // plane of the wind, its mass, CG and inertia, normal force and damping
  // the airframe's; without, a point mass flying into the relative wind.
  // (A vehicle's flight is the point mass's for now.)
  std::shared_ptr<const Airframe> airframe;
  // When set, the rocket's stages and motors in place of `thrust`, the two
  // masses and the body's drag: the flight is the top stage's, the lower
  // ones leaving it as they separate. Without a delay, the ejection is the
  // top stage's motors' own charge (none when they are plugged); a delay
  // counts from the top stage's burnout.
  std::shared_ptr<const Vehicle> vehicle;
  double rail_m = 1;
  double angle_deg = 0;  // the rail's lean from the vertical, downrange
  LaunchSite site;
  double wind_m_s = 0;  // at the reference height; positive blows downrange
  double wind_exponent = open_ground_wind_exponent;  // 0: the same at every height
  std::optional<double> delay_s;                     // after burnout; absent: at the apogee
  std::vector<double> listed_delays_s;               // the motor's; the best is recommended
  std::vector<RecoveryDevice> recovery;              // none: the rocket falls freely
  bool to_apogee = false;   // the flight ends at the apogee instead of on the ground
  double interval_s = 0.1;  // rows' cadence; 0: rows at events only
  Tolerance tolerance = default_tolerance;
  Tolerance turning_tolerance = default_turning_tolerance;
  Tolerance descent_tolerance = default_descent_tolerance;
  double time_limit_s = 3600;
};

// Why the setup cannot be flown (a mass not above 0, an empty mass above the
// full one, a value that is not finite), or none when it can.
std::optional<std::string_view> setup_fault(const FlightSetup& setup);

// Whether the set-up's rocket turns (turning.h): with a vehicle, when every
// stage has its airframe; without, when the set-up has one.
bool turns(const FlightSetup& setup);

// Events, as bits: a row may mark several at once.
enum Event : unsigned {
  event_liftoff = 1u << 0,
  event_rail_exit = 1u << 1,
  event_burnout = 1u << 2,
  event_max_velocity = 1u << 3,
  event_apogee = 1u << 4,
  event_ejection = 1u << 5,
  event_main_opening = 1u << 6,
  event_landing = 1u << 7,
  event_ignition = 1u << 8,     // a motor lit after the launch (an upper stage, an air start)
  event_separation = 1u << 9,   // a lower stage leaves
  event_deployment = 1u << 10,  // a device opening at the apogee by its rule, or after its delay
};
// "liftoff", "rail_exit", ... joined by ';' in the order above; "" for none.
std::string event_names(unsigned events);

// The thresholds are in flight.cpp, each with its reason.
enum Warning : unsigned {
  warning_slow_off_rail = 1u << 0,          // below 15 m/s off the rail
  warning_transonic = 1u << 1,              // Mach above 0.8 with a constant Cd
  warning_fast_ejection = 1u << 2,          // above 20 m/s at ejection
  warning_hard_landing = 1u << 3,           // descending faster than 7 m/s on touching the ground
  warning_low_thrust_to_weight = 1u << 4,   // below 5
  warning_main_above_apogee = 1u << 5,      // a device's altitude at or above the apogee
  warning_no_ejection = 1u << 6,            // the rocket lands before the delay ends
  warning_late_ejection = 1u << 7,          // ejection more than 2 s after the apogee
  warning_hard_opening = 1u << 8,           // a device opening faster than 30 m/s through the air
  warning_main_at_ejection = 1u << 9,       // a device by altitude opened at once at the ejection,
                                            // the rocket already below its altitude
  warning_weathercocking = 1u << 10,        // a turning rocket's pitch beyond 20 degrees at burnout
  warning_high_angle_of_attack = 1u << 11,  // a turning rocket's angle of attack beyond 10 degrees
  warning_unstable = 1u << 12,              // a stability margin below 0 calibers in the ascent
  warning_marginal_stability = 1u << 13,    // below 1 caliber
};
std::string warning_names(unsigned warnings);

// One row of the flight. Heights are above the launch site; velocities are
// over the ground; the acceleration is the rate of change of the speed.
struct Row {
  double time_s;
  double altitude_m;
  double downrange_m;
  double vertical_velocity_m_s;
  double horizontal_velocity_m_s;
  double acceleration_m_s2;
  double mass_g;
  double thrust_n;
  double drag_n;
  double mach;
  double air_density_kg_m3;
  unsigned events;
  // A turning flight's (else 0 and `turning` false): the angle between the
  // body axis and the airspeed, the axis's angle from the vertical (positive
  // leaning downrange) and its rate; under a parachute the pitch is held as
  // it was, with no angle of attack or rate.
  bool turning = false;
  double angle_of_attack_deg = 0;
  double pitch_deg = 0;
  double pitch_rate_deg_s = 0;
};

class FlightObserver {
 public:
  virtual ~FlightObserver() = default;
  virtual void row(const Row& row) = 0;
};

// error: the setup cannot be flown, or the flight could not go on (its state
// became non-finite, or it took more steps than any flight needs); the
// summary's error_reason says which, and its figures are those up to there.
enum class FlightStatus { ok, no_liftoff, time_limit, error };
const char* status_name(FlightStatus status);

// How a recovery device opened, in a flight.
struct DeviceOpening {
  Deploy deploy = Deploy::ejection;  // its rule, as the setup gives it
  std::optional<double> time_s;      // none: it did not open
  std::optional<double> altitude_m;
  std::optional<double> velocity_m_s;  // the rocket's speed through the air
  // Its drag as it opens, 1/2 rho v^2 Cd A: the peak of the opening shock,
  // a device being taken to open at once.
  std::optional<double> load_n;
  // The steady rate of descent at the ground under it and the devices open
  // before it, sqrt(2 m g / (rho Cd A)) with the empty mass; none without
  // drag.
  std::optional<double> descent_rate_m_s;
};

struct FlightSummary {
  FlightStatus status = FlightStatus::ok;
  std::string_view error_reason;  // with the status error: why, in a sentence
  std::optional<double> liftoff_time_s;
  std::optional<double> apogee_m;
  std::optional<double> apogee_time_s;
  double burnout_time_s = 0;
  std::optional<double> burnout_height_m;
  std::optional<double> burnout_velocity_m_s;
  double max_velocity_m_s = 0;
  double max_acceleration_m_s2 = 0;
  double liftoff_thrust_to_weight = 0;  // average thrust over the full weight
  std::optional<double> rail_exit_velocity_m_s;
  double max_mach = 0;
  // A turning flight's: the greatest angle of attack (its size) in the
  // ascent after the rail, while the airspeed is above slow_off_rail_m_s
  // (slower, the fins hold the nose too weakly for the angle to tell of the
  // rocket's flight), and the pitch from the vertical at burnout (signed as
  // the rail's lean: negative into a wind that blows downrange).
  std::optional<double> max_angle_of_attack_deg;
  std::optional<double> burnout_pitch_deg;
  std::optional<double> optimum_delay_s;  // burnout to the apogee without recovery
  std::optional<double> ejection_time_s;
  std::optional<double> ejection_altitude_m;
  std::optional<double> ejection_velocity_m_s;
  std::vector<DeviceOpening> devices;      // one for each recovery device, in the setup's order
  std::optional<double> descent_rate_m_s;  // the steady rate under the last devices opened
  std::optional<double> landing_time_s;
  std::optional<double> landing_distance_m;    // downrange; negative upwind
  std::optional<double> landing_velocity_m_s;  // the speed over the ground on touching it
  std::optional<double> recommended_delay_s;
  std::optional<double> recommended_ejection_velocity_m_s;
  // With a vehicle whose stages give their lift: the static margin, (CP -
  // CG) / d, as the rocket leaves the rail, the CP at the angle the air
  // meets it there (the rail holds it along its line against a cross wind),
  // and its least from there to the apogee, the CG moving as the motors burn
  // and the stages leave, the CP with the Mach number and, for a turning
  // rocket, with its angle of attack (the point mass flying nose first into
  // the air once free: at no angle).
  std::optional<double> stability_margin_rail_exit_cal;
  std::optional<double> min_stability_margin_cal;
  double end_time_s = 0;
  double end_height_m = 0;
  unsigned warnings = 0;
};

// The first device of the summary opened by `deploy`, or null.
const DeviceOpening* find_opening(const FlightSummary& summary, Deploy deploy);

// Flies the setup; rows go to the observer when there is one. With listed
// delays the best of them is recommended, and flown when no delay is given.
// The optimum delay is the coast from burnout to the apogee of the flight
// without recovery, the same whatever delay is flown. A setup with a fault is
// not flown: its status is error, with the fault.
FlightSummary fly(const FlightSetup& setup, FlightObserver* observer = nullptr);

struct DelayChoice {
  double delay_s;
  double ejection_velocity_m_s;
};
// Of the listed delays, the one whose ejection is slowest (of two as slow,
// the shorter); none when the rocket lands before every ejection. The flight
// up to the ejections does not depend on the delay, so one flight on past the
// apogee gives the speed at each.
std::optional<DelayChoice> recommend_delay(const FlightSetup& setup);

}  // namespace volo::physical
