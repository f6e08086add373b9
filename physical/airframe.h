// What a turning flight asks of the rocket (turning.h): at each instant its
// mass, CG and pitch inertia with their rates as the motors burn; of its
// outside, the normal force and where it acts at a Mach number and angle of
// attack, the axial drag's growth with the angle, and the moment that damps
// its pitching; and where its nozzle and its last rail guide are. A design
// answers it (design/), and so do the tests' synthetic rockets. Positions
// are measured from the nose tip backwards, in metres; coefficients are
// referred to the flight's reference area, pi d^2 / 4.
#pragma once

#include "physical/motor_curve.h"

namespace volo::physical {

// A mass with its first and second moments about the nose tip, along the
// rocket's axis: m, m x and I + m x^2 (I about a diameter through its own
// CG). Masses add by adding these, and a propellant burning away takes off
// its share of each.
struct MassMoments {
  double mass_kg = 0;
  double moment_kg_m = 0;
  double second_kg_m2 = 0;

  MassMoments& operator+=(const MassMoments& other) {
    mass_kg += other.mass_kg;
    moment_kg_m += other.moment_kg_m;
    second_kg_m2 += other.second_kg_m2;
    return *this;
  }
};

// The rocket's mass at an instant as its pitching needs it: the CG, the
// inertia about a diameter through the CG, and their rates of change.
struct BodyMass {
  double mass_kg = 0;
  double cg_m = 0;
  double inertia_kg_m2 = 0;
  double mass_rate_kg_s = 0;        // negative while a motor burns
  double inertia_rate_kg_m2_s = 0;  // of the inertia about the moving CG
};

// From the moments and their rates of change: x = S1 / m, I = S2 - m x^2,
// and dI/dt = S2' - 2 x S1' + x^2 m' (the CG's own motion included).
BodyMass body_mass(const MassMoments& at, const MassMoments& rate);

// One motor burning in a rocket: the moments go from `loaded` at ignition to
// `burnt` at burnout in proportion to the impulse delivered, so their rates
// are the thrust over the total impulse times the difference. At time t on
// segment `segment` of the curve. Without impulse, the loaded rocket.
BodyMass burning_body_mass(const ThrustCurve& curve, const MassMoments& loaded,
                           const MassMoments& burnt, int segment, double t);

// The normal force's coefficient at an angle of attack, signed as the angle
// (it pushes the body's side away from the cross flow), and where it acts.
struct NormalForceAt {
  double cn = 0;
  double cp_m = 0;
};

// Where the rocket sits on the rail: its aft end stands at the rail's foot,
// and it is guided until the guide nearest the aft end (a lug or a button)
// passes the rail's top.
struct RailGuides {
  double last_guide_m = 0;
  double aft_end_m = 0;
};

class Airframe {
 public:
  virtual ~Airframe() = default;

  // At time t on segment `segment` of the flight's thrust (a step never
  // crosses a segment's end), for a set-up without a vehicle: the flight
  // takes its masses from here, so the set-up's full and empty masses must
  // be this one's at ignition and burnout. A vehicle's stages' airframes are
  // not asked: their masses are the propulsion's (propulsion.h).
  virtual BodyMass mass(int /*segment*/, double /*t*/) const { return {}; }
  // At an angle of attack in (-pi, pi] with its sine.
  virtual NormalForceAt normal_force(double mach, double alpha_rad, double sin_alpha) const = 0;
  // The axial force over the drag at zero angle of attack: 1 at 0, odd about
  // 90 degrees (a rocket flying tail first is pushed forwards).
  virtual double axial_drag_factor(double alpha_rad) const = 0;
  // The moment in N m that opposes a pitch rate (rad/s) about the CG, from
  // the body and the fins; finite as the airspeed goes to 0.
  virtual double damping_moment_n_m(double pitch_rate_rad_s, double airspeed_m_s,
                                    double density_kg_m3, double cg_m, double mach) const = 0;
  // Where the exhaust leaves: the jet's damping acts there.
  virtual double nozzle_m() const = 0;
  virtual RailGuides rail_guides() const = 0;
};

}  // namespace volo::physical
