#include "physical/motion.h"

#include "physical/elementary.h"

namespace volo::physical {

namespace {

std::shared_ptr<const Propulsion> propulsion_of(const FlightSetup& setup) {
  if (setup.vehicle) return std::make_shared<const Propulsion>(setup.vehicle);
  return std::make_shared<const Propulsion>(setup.thrust, setup.full_mass_kg, setup.empty_mass_kg);
}

}  // namespace

Motion::Motion(const FlightSetup& setup)
    : setup_(setup),
      propulsion_(propulsion_of(setup)),
      atmosphere_(setup.site),
      wind_(setup.wind_m_s, setup.wind_exponent),
      sin_(sin_degrees(setup.angle_deg)),
      cos_(cos_degrees(setup.angle_deg)),
      area_m2_(pi * setup.diameter_m * setup.diameter_m / 4) {
  ground_density_kg_m3_ = atmosphere_.density(0);
  const BodyDrag* plain = setup.body_drag ? setup.body_drag.get() : &setup.drag;
  const auto add = [this](const BodyDrag* drag, const BodyLift* lift) {
    stacks_.push_back({drag, lift, drag->depends_on_mach(), drag->depends_on_reynolds()});
    any_drag_on_mach_ = any_drag_on_mach_ || drag->depends_on_mach();
  };
  if (!setup.vehicle) {
    add(plain, nullptr);
    return;
  }
  for (const VehicleStage& stage : setup.vehicle->stages) {
    add(stage.drag ? stage.drag.get() : plain, stage.lift.get());
  }
}

void Motion::set_propulsion(std::shared_ptr<const Propulsion> propulsion) {
  propulsion_ = std::move(propulsion);
}

Forces Motion::forces(double t, const State& y, int segment, const Phase& phase,
                      bool with_mach) const {
  return evaluate(t, y, segment, phase, with_mach);
}

// Inlined into the integrator's step, where it is called seven times a step.
[[gnu::always_inline]] inline Forces Motion::evaluate(double t, const State& y, int segment,
                                                      const Phase& phase, bool with_mach) const {
  Forces f;
  f.thrust_n = propulsion_->thrust_n(segment, t);
  f.mass_kg = mass_kg(segment, t);
  double sound = 0;
  f.density_kg_m3 = atmosphere_.density(y[Z], with_mach ? &sound : nullptr);
  Relative air;
  air.x = y[VX] - wind_.at(y[Z]);
  air.z = y[VZ];
  air.speed = std::sqrt(air.x * air.x + air.z * air.z);
  f.mach = with_mach ? air.speed / sound : 0;
  double drag_area = phase.device_area_m2;
  if (phase.kind != PhaseKind::descent) {
    const Stack& body = stack(segment);
    DragConditions at{f.mach,     air.speed, f.density_kg_m3,
                      f.thrust_n, 0,         propulsion_->exhaust_area_m2(segment, t)};
    if (body.on_reynolds && with_mach) {
      at.reynolds_per_m = unit_reynolds_number(f.density_kg_m3, f.mach, sound);
    }
    drag_area = body.drag->cd(at) * area_m2_;
  }
  const double k = 0.5 * f.density_kg_m3 * drag_area * air.speed;  // drag per unit airspeed
  f.drag_n = k * air.speed;
  const double drag_x = -k * air.x;
  const double drag_z = -k * air.z;
  f.slope[X] = y[VX];
  f.slope[Z] = y[VZ];
  const double inverse_mass = 1 / f.mass_kg;
  if (phase.kind == PhaseKind::rail) {
    accelerate_on_rail(f, y, drag_x, drag_z, inverse_mass);
  } else {
    accelerate_in_flight(f, air, drag_x, drag_z, inverse_mass);
  }
  return f;
}

// Along the rail only; the rail takes the rest. Resting on the pad's stop,
// the rocket does not slide below it.
void Motion::accelerate_on_rail(Forces& f, const State& y, double drag_x, double drag_z,
                                double inverse_mass) const {
  double along =
      (f.thrust_n + (drag_x * sin_ + drag_z * cos_)) * inverse_mass - standard_gravity_m_s2 * cos_;
  const double travelled = along_rail_m(y);
  const double moving = y[VX] * sin_ + y[VZ] * cos_;
  if (along < 0 && travelled <= 0 && moving <= 0) along = 0;
  f.slope[VX] = along * sin_;
  f.slope[VZ] = along * cos_;
}

// The thrust points into the relative wind (along the rail when there is
// none): the rocket flies nose first, turning at once.
void Motion::accelerate_in_flight(Forces& f, const Relative& air, double drag_x, double drag_z,
                                  double inverse_mass) const {
  double dx = sin_, dz = cos_;
  if (air.speed > 0) {
    dx = air.x / air.speed;
    dz = air.z / air.speed;
  }
  f.slope[VX] = (f.thrust_n * dx + drag_x) * inverse_mass;
  f.slope[VZ] = (f.thrust_n * dz + drag_z) * inverse_mass - standard_gravity_m_s2;
}

StepResult<4> Motion::step(double t, const State& y, const State& k1, double h, int segment,
                           const Phase& phase) const {
  const bool with_mach = needs_mach(segment, phase);
  const auto f = [&](double time, const State& state) {
    return evaluate(time, state, segment, phase, with_mach).slope;
  };
  if (descends_stiffly(segment, phase)) {
    const DescentSystem system = descent_system(t, y, h, segment, phase);
    if (system.singular) return singular_step(y, k1);
    const double inverse_mass = 1 / mass_kg(segment, t);
    const double velocity_share =
        y[Z] > descent_touchdown_height_m ? descent_velocity_error_share : 1;
    const State error_weights{1, 1, velocity_share, velocity_share};
    return rosenbrock_step<4>(
        [&](double, const State& state) { return descent_slope(state, phase, inverse_mass); },
        [&system](const State& r) { return system.solve(r); }, t, y, k1, h,
        setup_.descent_tolerance, &error_weights);
  }
  return dormand_prince_step<4>(f, t, y, k1, h, setup_.tolerance);
}

State Motion::descent_slope(const State& y, const Phase& phase, double inverse_mass) const {
  const HeightAir& air = descent_air(y[Z]);
  const double ux = y[VX] - air.wind_m_s;
  const double uz = y[VZ];
  const double k = 0.5 * air.density_kg_m3 * phase.device_area_m2 * std::sqrt(ux * ux + uz * uz);
  return {y[VX], y[VZ], (-k * ux) * inverse_mass, (-k * uz) * inverse_mass - standard_gravity_m_s2};
}

double Motion::drag_relaxation_time_s(double t, const State& y, int segment,
                                      const Phase& phase) const {
  const double ux = y[VX] - wind_.at(y[Z]);
  const double s = std::sqrt(ux * ux + y[VZ] * y[VZ]);
  const double c = 0.5 * atmosphere_.density(y[Z]) * phase.device_area_m2 / mass_kg(segment, t);
  return 1 / (2 * c * s);
}

// The descent's acceleration is -c s u - g: u the air's velocity relative to
// the rocket, reversed (u = v - wind), s = |u| and c = rho A / (2 m), with
// rho and the wind functions of the height. Its derivatives: by the velocity
// D = -c (s I + u u^T / s); by the height, through rho and through u's
// horizontal part, -(rho' / rho) c s u - wind' D's first column.
DescentSystem Motion::descent_system(double t, const State& y, double h, int segment,
                                     const Phase& phase) const {
  const HeightAir& air = descent_air(y[Z]);
  const double density = air.density_kg_m3;
  const double density_slope = atmosphere_.density_slope(y[Z], density);
  const double wind = air.wind_m_s;
  const double wind_slope = wind_.slope(y[Z], wind);
  const double ux = y[VX] - wind;
  const double uz = y[VZ];
  const double s = std::sqrt(ux * ux + uz * uz);
  const double c = 0.5 * density * phase.device_area_m2 / mass_kg(segment, t);
  double dxx = 0, dxz = 0, dzz = 0;
  if (s > 0) {
    dxx = -c * (s + ux * ux / s);
    dxz = -c * (ux * uz / s);
    dzz = -c * (s + uz * uz / s);
  }
  const double relative_slope = density > 0 ? density_slope / density : 0;
  DescentSystem d;
  d.a = 1 / (rosenbrock_gamma * h);
  d.cx = -relative_slope * c * s * ux - wind_slope * dxx;
  d.cz = -relative_slope * c * s * uz - wind_slope * dxz;
  const double inverse_a = 1 / d.a;
  d.m11 = d.a - dxx;
  d.m12 = -dxz - d.cx * inverse_a;
  d.m21 = -dxz;
  d.m22 = d.a - dzz - d.cz * inverse_a;
  const double determinant = d.m11 * d.m22 - d.m12 * d.m21;
  // The drag alone leaves the determinant above a^2; the wind's growth with
  // the height, without bound at the ground, can take it to 0.
  d.singular = !(determinant > 0);
  d.inverse_determinant = d.singular ? 0 : 1 / determinant;
  return d;
}

}  // namespace volo::physical
