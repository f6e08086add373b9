// A rocket of stages and motors, as a design describes it: each stage's
// airframe with its mass, CG and inertia, and the motors of each stage
// (single, clustered, or in several mounts) with their thrust curves, their
// masses loaded and burnt out, where they sit, and what ignites them; the
// event that separates each lower stage; and the aerodynamics of the rocket
// as each lower stage leaves. The flight (flight.h) flies it in place of the
// plain set-up's one thrust curve, two masses and one drag.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "physical/airframe.h"
#include "physical/drag_curve.h"
#include "physical/motor_curve.h"

namespace volo::physical {

// The moments (airframe.h) of a mass at `cg_m` from the nose tip whose
// inertia about a diameter through its CG is `inertia_kg_m2`.
MassMoments moments_of(double mass_kg, double cg_m, double inertia_kg_m2);

// What sets off a motor's ignition or a stage's separation: the launch, an
// event of a stage (the first ignition of its motors, their last burnout,
// their first ejection charge, its separation), the rocket climbing through
// an altitude above the site (an air start), or nothing. It happens
// `delay_s` after the event.
enum class TriggerKind { launch, ignition, burnout, ejection, separation, altitude, never };

struct Trigger {
  TriggerKind kind = TriggerKind::launch;
  int stage = 0;          // whose event, for ignition, burnout, ejection and separation
  double altitude_m = 0;  // for altitude
  double delay_s = 0;
};

// `count` identical motors burning together (a cluster in one mount), in
// stage `stage`. The thrust curve is one motor's, from its ignition; the
// masses are those of all of them, their moments about the rocket's nose
// tip. While a motor burns, its mass and moments go from the loaded to the
// burnt-out values in proportion to the impulse it has delivered.
struct VehicleMotor {
  ThrustCurve thrust;
  int count = 1;
  MassMoments loaded;
  MassMoments burnt;
  // The cross-section of all of them at their nozzle end: the part of the
  // base their exhaust fills while they thrust.
  double exhaust_area_m2 = 0;
  int stage = 0;
  Trigger ignition;
  std::optional<double> ejection_delay_s;  // after its burnout; none: plugged
};

// The normal force's slope per radian and where it acts, from the nose tip,
// at a vanishing angle of attack.
struct LiftSlope {
  double cn_alpha = 0;
  double cp_m = 0;
};

// A static margin below 0 calibers: the rocket turns away from its path;
// below 1: under the usual least for a safe flight, since the wind and the
// angle of attack move the CP forwards.
inline constexpr double unstable_below_cal = 0;
inline constexpr double marginal_below_cal = 1;

// What the stability margin needs of a rocket's shape: its lift at a Mach
// number, and where its normal force acts at an angle of attack (radians,
// 0 to pi), which the body's own lift moves forwards as the angle grows.
class BodyLift {
 public:
  virtual ~BodyLift() = default;
  virtual LiftSlope lift(double mach) const = 0;
  virtual double cp_m(double mach, double alpha_rad) const = 0;
};

// A stage: its airframe without motors, what separates it from the stage
// above (never for the top stage), and the aerodynamics of the rocket from
// the top stage down to this one, which fly while it is the lowest stage
// still attached. `lift` may be null: the flight then gives no margin.
struct VehicleStage {
  MassMoments airframe;
  Trigger separation{TriggerKind::never};
  std::shared_ptr<const BodyDrag> drag;
  std::shared_ptr<const BodyLift> lift;
  // What turns the rocket from the top stage down to this one (airframe.h;
  // its masses are the propulsion's). When every stage has one the flight
  // turns, else it is the point mass.
  std::shared_ptr<const Airframe> turning;
};

// Stages from the top (the sustainer, index 0) down, and every motor of
// them. The drag and lift are referred to the set-up's diameter.
struct Vehicle {
  std::vector<VehicleStage> stages;
  std::vector<VehicleMotor> motors;
};

// Why the vehicle cannot be flown, or none.
std::optional<const char*> vehicle_fault(const Vehicle& vehicle);

}  // namespace volo::physical
