// The turning flight's equations of motion: the rocket as a rigid body in
// the vertical plane of the wind, with three degrees of freedom (downrange,
// height and pitch). The state is the point mass's (position and velocity
// over the ground) with the pitch, the body axis's angle from the vertical
// (positive leaning downrange, as the rail's lean), and its rate.
//
// The forces: the thrust along the body axis; gravity; the axial drag, the
// drag at zero angle of attack times the airframe's factor for the angle;
// the normal force CN(M, alpha) q A across the axis, acting at the CP of
// that Mach number and angle. The moments about the moving CG: the normal
// force's, the airframe's pitch damping, and the exhaust's. The angular
// momentum of the rocket and what is inside it, I w, changes by the moments
// less what the exhaust carries away: leaving the nozzle at a distance l
// behind the CG, each kilogram takes w l^2 with it, so that
//     I dw/dt = M_normal + M_damping - (dI/dt + mdot l^2) w
// with mdot the mass flow out (the jet damping: the propellant's share of
// dI/dt, burning nearer the CG than the nozzle, is the smaller).
//
// On the rail the rocket keeps the rail's angle, moved by the forces along
// it, until its last guide leaves the rail's top. Under a parachute it is the
// point mass of motion.h, drifting with the wind, its pitch left as it was.
#pragma once

#include "physical/airframe.h"
#include "physical/flight.h"
#include "physical/motion.h"

namespace volo::physical {

using TurningState = Vector<6>;
enum : std::size_t { PITCH = 4, PITCH_RATE = 5 };

// The forces at one instant, for the derivative and for a row.
struct TurningForces {
  TurningState slope;
  double thrust_n = 0;
  double drag_n = 0;  // the aerodynamic force's component against the airspeed
  double mach = 0;
  double density_kg_m3 = 0;
  double mass_kg = 0;
  double alpha_rad = 0;  // the angle of attack; 0 under a parachute and at rest
  double cg_m = 0;
  double cp_m = 0;  // where the normal force acts (at rest: at a vanishing angle)
};

// The pitch's angular acceleration from the moments about the CG and the
// mass: I dw/dt = M - (dI/dt + mdot l^2) w, mdot = -dm/dt the flow out and l
// the nozzle's distance from the CG.
double pitch_acceleration(const BodyMass& mass, double moment_n_m, double nozzle_m,
                          double pitch_rate_rad_s);

// The angle of attack from the air's velocity along the body axis (forwards)
// and across it (towards the side the nose turns to as the pitch grows):
// atan2 of the two, its sine the exact ratio; 0 at rest.
struct AngleOfAttack {
  double alpha_rad = 0;
  double sin_alpha = 0;
};
AngleOfAttack angle_of_attack(double axial_m_s, double normal_m_s, double airspeed_m_s);

// The point mass's motion (its atmosphere, wind, propulsion and descent)
// with the pitch added; what it says of the translation (the speed, the
// airspeed, the Mach number, the distance along the rail) it says of the
// turning state's first four components.
class TurningMotion : public Motion {
 public:
  using StateVector = TurningState;
  static constexpr std::size_t size = 6;

  // The set-up must turn (turns() in flight.h).
  explicit TurningMotion(const FlightSetup& setup);

  // At rest on the pad, on the rail's angle.
  TurningState initial_state() const { return {0, 0, 0, 0, rail_pitch_rad_, 0}; }

  TurningForces forces(double t, const TurningState& y, int segment, const Phase& phase) const;
  TurningState slope(double t, const TurningState& y, int segment, const Phase& phase) const {
    return forces(t, y, segment, phase).slope;
  }
  // One step: of the point mass's own under the devices (its pitch carried
  // unchanged), else of the Dormand-Prince pair.
  StepResult<6> step(double t, const TurningState& y, const TurningState& k1, double h,
                     int segment, const Phase& phase) const;
  Row row(double t, const TurningState& y, int segment, const Phase& phase,
          unsigned events) const;

  // A vehicle's from its propulsion, else the airframe's; once everything
  // has burnt out the same at every instant.
  BodyMass body_mass(int segment, double t) const {
    if (segment == burnt_out_segment_) return burnt_out_;
    return setup_.vehicle ? Motion::body_mass(segment, t) : setup_.airframe->mass(segment, t);
  }
  double mass_kg(int segment, double t) const { return body_mass(segment, t).mass_kg; }
  double excess_thrust_n(int segment, double t) const {
    return thrust_n(segment, t) - mass_kg(segment, t) * standard_gravity_m_s2 * rail_cos_;
  }
  // The propulsion once an air start has fired: its pieces, and so its
  // last, change.
  void set_propulsion(std::shared_ptr<const Propulsion> propulsion);
  double drag_relaxation_time_s(double t, const TurningState& y, int segment,
                                const Phase& phase) const;
  // The angle of attack of a state in free flight, on piece `segment`.
  double angle_of_attack_rad(const TurningState& y) const;
  // The distance along the rail at which the last guide leaves it.
  double rail_travel_m() const { return rail_travel_m_; }
  // What turns the rocket flying on piece `segment`: the airframe of its
  // lowest stage still attached.
  const Airframe& airframe(int segment) const {
    return setup_.vehicle ? *setup_.vehicle->stages[propulsion().lowest_stage(segment)].turning
                          : *setup_.airframe;
  }

 private:
  // The air's force on the body along its axis: what the rail's run and the
  // free flight share.
  struct AxisForces {
    BodyMass body;
    const Airframe* airframe = nullptr;  // the piece's, which turns the rocket
    double airspeed = 0;
    double q_area = 0;  // the dynamic pressure times the reference area
    double ca = 0;      // the axial force's coefficient
    double cn = 0;      // the normal force's
    SineCosine axis;    // the body axis's angle from the vertical
  };
  // `axis()` gives the axis's sine and cosine, asked once the air is known.
  template <class Axis>
  AxisForces along_axis(double t, const TurningState& y, int segment, Axis axis,
                        TurningForces& f) const;
  TurningForces on_rail(double t, const TurningState& y, int segment) const;
  TurningForces in_flight(double t, const TurningState& y, int segment) const;
  TurningForces descending(double t, const TurningState& y, int segment,
                           const Phase& phase) const;
  void find_burnt_out();

  const FlightSetup& setup_;
  Atmosphere atmosphere_;
  WindProfile wind_;
  double rail_pitch_rad_;
  double rail_sin_, rail_cos_;
  double area_m2_;
  double rail_travel_m_;
  int burnt_out_segment_ = -1;
  BodyMass burnt_out_;
};

}  // namespace volo::physical
