// The rocket's equations of motion: one force law for each phase of the
// flight. The state is the position and the velocity over the ground in the
// vertical plane of the wind; the thrust and the mass are known functions of
// the time, on one piece of the propulsion (propulsion.h) at a time, which
// also says which stages are attached and so which drag flies.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "physical/atmosphere.h"
#include "physical/constants.h"
#include "physical/elementary.h"
#include "physical/flight.h"
#include "physical/integrator.h"
#include "physical/propulsion.h"
#include "physical/rosenbrock.h"
#include "physical/wind.h"

namespace volo::physical {

using State = Vector<4>;  // downrange, height, horizontal and vertical velocity
enum : std::size_t { X = 0, Z = 1, VX = 2, VZ = 3 };

enum class PhaseKind {
  rail,     // guided by the rail: the forces along it move the rocket, the rail takes the rest
  free,     // the thrust into the relative wind, the body's drag, gravity
  descent,  // the same with the open recovery devices' drag in place of the body's
};

struct Phase {
  PhaseKind kind = PhaseKind::rail;
  double device_area_m2 = 0;  // the open devices' drag area, in the descent
};

// The forces at one instant, for the derivative and for a row.
struct Forces {
  State slope;  // the state's rate of change
  double thrust_n;
  double drag_n;
  double mach;
  double density_kg_m3;
  double mass_kg;
};

// The speed over the ground of a state whose first four components are
// these (a turning flight's has its pitch after them).
template <std::size_t N>
double speed(const Vector<N>& y) {
  return std::sqrt(y[VX] * y[VX] + y[VZ] * y[VZ]);
}

// The linear system of a Rosenbrock stage in the stiff descent, the matrix
// I / (gamma h) - J. The Jacobian J = [[0, I], [C, D]] in blocks of position
// and velocity: D the drag's derivative by the velocity, C that by the
// position, whose only column is the height's (the density and the wind
// change with it). Eliminating the position leaves a 2x2 system in the
// velocity, solved by Cramer's rule.
struct DescentSystem {
  double a = 0;                               // 1 / (gamma h)
  double cx = 0, cz = 0;                      // C's height column
  double m11 = 0, m12 = 0, m21 = 0, m22 = 0;  // the velocity's system
  double inverse_determinant = 0;
  bool singular = false;

  State solve(const State& r) const {
    const double inverse_a = 1 / a;
    const double b1 = r[VX] + cx * r[Z] * inverse_a;
    const double b2 = r[VZ] + cz * r[Z] * inverse_a;
    State u;
    u[VX] = (b1 * m22 - m12 * b2) * inverse_determinant;
    u[VZ] = (m11 * b2 - m21 * b1) * inverse_determinant;
    u[X] = (r[X] + u[VX]) * inverse_a;
    u[Z] = (r[Z] + u[VZ]) * inverse_a;
    return u;
  }
};

class Motion {
 public:
  using StateVector = State;
  static constexpr std::size_t size = 4;

  explicit Motion(const FlightSetup& setup);

  // At rest on the pad.
  State initial_state() const { return {}; }
  // The distance along the rail the rocket is guided for.
  double rail_travel_m() const { return setup_.rail_m; }

  // At time t on piece `segment` of the propulsion. The Mach number is found
  // only when `with_mach` (0 otherwise): the speed of sound costs a square
  // root.
  Forces forces(double t, const State& y, int segment, const Phase& phase, bool with_mach) const;
  State slope(double t, const State& y, int segment, const Phase& phase) const {
    return forces(t, y, segment, phase, needs_mach(segment, phase)).slope;
  }
  Row row(double t, const State& y, int segment, const Phase& phase, unsigned events) const {
    return row_of(t, y, forces(t, y, segment, phase, true), events);
  }
  // The row of a state whose first four components are the translation's,
  // from the forces found there (a point mass's, or a turning body's).
  template <std::size_t N, class SomeForces>
  Row row_of(double t, const Vector<N>& y, const SomeForces& f, unsigned events) const {
    return {t,
            y[Z],
            y[X],
            y[VZ],
            y[VX],
            tangential(y, f.slope),
            f.mass_kg * 1000,
            f.thrust_n,
            f.drag_n,
            f.mach,
            f.density_kg_m3,
            events};
  }
  // One step in one phase, on one piece: of the Rosenbrock pair
  // where the motion is stiff (descends_stiffly), else of the Dormand-Prince
  // pair.
  StepResult<4> step(double t, const State& y, const State& k1, double h, int segment,
                     const Phase& phase) const;

  double thrust_n(int segment, double t) const { return propulsion_->thrust_n(segment, t); }
  double mass_kg(int segment, double t) const { return propulsion_->mass_kg(segment, t); }
  // The mass, CG and inertia about it, with their rates.
  BodyMass body_mass(int segment, double t) const { return propulsion_->body_mass(segment, t); }
  // The thrust less the weight's part along the rail: the rocket lifts off
  // when it becomes positive.
  double excess_thrust_n(int segment, double t) const {
    return thrust_n(segment, t) - mass_kg(segment, t) * standard_gravity_m_s2 * cos_;
  }
  template <std::size_t N>
  double mach(const Vector<N>& y) const {
    return airspeed_m_s(y) / atmosphere_.speed_of_sound(y[Z]);
  }
  // The speed through the air, and the air's density at a height.
  template <std::size_t N>
  double airspeed_m_s(const Vector<N>& y) const {
    const double rx = y[VX] - wind_.at(y[Z]);
    return std::sqrt(rx * rx + y[VZ] * y[VZ]);
  }
  double density_kg_m3(double height_m) const { return atmosphere_.density(height_m); }
  double ground_density_kg_m3() const { return ground_density_kg_m3_; }
  // The time the open devices' drag takes to bring a change of the speed
  // through the air down by e: 1 / (2 c s) with c = rho A / (2 m) and s that
  // speed (infinite at rest).
  double drag_relaxation_time_s(double t, const State& y, int segment, const Phase& phase) const;
  // Under the open devices, once the motors have burnt out: the parachutes'
  // drag brings the speed to its terminal value far faster than the rest of
  // the motion changes, and the forces no longer depend on the time.
  bool descends_stiffly(int segment, const Phase& phase) const {
    return phase.kind == PhaseKind::descent && propulsion_->burnt_out(segment);
  }
  // The rate of change of the speed: the acceleration along the velocity
  // (along the rail at rest).
  template <std::size_t N>
  double tangential(const Vector<N>& y, const Vector<N>& slope) const {
    const double v = speed(y);
    if (v == 0) return slope[VX] * sin_ + slope[VZ] * cos_;
    return (y[VX] * slope[VX] + y[VZ] * slope[VZ]) / v;
  }
  template <std::size_t N>
  double along_rail_m(const Vector<N>& y) const {
    return y[X] * sin_ + y[Z] * cos_;
  }
  // The angle between the rail and the air's velocity relative to the
  // rocket, 0 to pi: the angle of attack while the rail holds the rocket.
  template <std::size_t N>
  double rail_incidence_rad(const Vector<N>& y) const {
    const double ux = y[VX] - wind_.at(y[Z]);
    const double uz = y[VZ];
    const double across = ux * cos_ - uz * sin_;
    return atan2_fixed(across < 0 ? -across : across, ux * sin_ + uz * cos_);
  }

  // The body's drag coefficient at an instant of piece `segment`, as the
  // point mass's derivative finds it (the turning flight asks it too).
  double drag_coefficient(int segment, double t, double mach, double airspeed_m_s,
                          double density_kg_m3, double sound_m_s, double thrust_n) const {
    const Stack& body = stack(segment);
    DragConditions at{
        mach, airspeed_m_s, density_kg_m3, thrust_n, 0, propulsion_->exhaust_area_m2(segment, t)};
    if (body.on_reynolds) at.reynolds_per_m = unit_reynolds_number(density_kg_m3, mach, sound_m_s);
    return body.drag->cd(at);
  }
  const Propulsion& propulsion() const { return *propulsion_; }
  // The propulsion once an air start has fired.
  void set_propulsion(std::shared_ptr<const Propulsion> propulsion);
  double burn_time_s() const { return propulsion_->burnout_s(); }
  // Whether the drag of any stack reads the Mach number.
  bool drag_depends_on_mach() const { return any_drag_on_mach_; }
  // The lift of the rocket flying on piece `segment`, or null when its
  // shape does not give one.
  const BodyLift* lift(int segment) const {
    return stacks_[propulsion_->lowest_stage(segment)].lift;
  }
  // The reference diameter.
  double diameter_m() const { return setup_.diameter_m; }

 private:
  struct Relative {  // the air's velocity relative to the rocket, reversed
    double x;
    double z;
    double speed;
  };
  // The aerodynamics of the rocket while a stage is the lowest attached.
  struct Stack {
    const BodyDrag* drag;
    const BodyLift* lift;
    bool on_mach;
    bool on_reynolds;
  };
  const Stack& stack(int segment) const { return stacks_[propulsion_->lowest_stage(segment)]; }
  Forces evaluate(double t, const State& y, int segment, const Phase& phase, bool with_mach) const;
  // The derivative in the stiff descent, without the thrust (burnt out) and
  // with the mass's inverse given: the values evaluate() gives there.
  State descent_slope(const State& y, const Phase& phase, double inverse_mass) const;
  // The density and the wind at a height, kept for the last height asked:
  // a step's Jacobian is taken where the step before took its last slope.
  struct HeightAir {
    double height_m;
    double density_kg_m3;
    double wind_m_s;
  };
  const HeightAir& descent_air(double height_m) const {
    if (!(last_descent_air_.height_m == height_m)) {
      last_descent_air_ = {height_m, atmosphere_.density(height_m), wind_.at(height_m)};
    }
    return last_descent_air_;
  }
  DescentSystem descent_system(double t, const State& y, double h, int segment,
                               const Phase& phase) const;
  bool needs_mach(int segment, const Phase& phase) const {
    return phase.kind != PhaseKind::descent && stack(segment).on_mach;
  }
  void accelerate_on_rail(Forces& f, const State& y, double drag_x, double drag_z,
                          double inverse_mass) const;
  void accelerate_in_flight(Forces& f, const Relative& air, double drag_x, double drag_z,
                            double inverse_mass) const;

  const FlightSetup& setup_;
  std::shared_ptr<const Propulsion> propulsion_;
  std::vector<Stack> stacks_;  // by the lowest stage attached
  bool any_drag_on_mach_ = false;
  Atmosphere atmosphere_;
  WindProfile wind_;
  double sin_, cos_;  // of the rail's lean
  double area_m2_;    // the body's reference area
  double ground_density_kg_m3_;
  mutable HeightAir last_descent_air_{std::numeric_limits<double>::quiet_NaN(), 0, 0};
};

}  // namespace volo::physical
