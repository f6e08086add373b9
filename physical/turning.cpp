#include "physical/turning.h"

#include "physical/elementary.h"

namespace volo::physical {

BodyMass body_mass(const MassMoments& at, const MassMoments& rate) {
  BodyMass b;
  b.mass_kg = at.mass_kg;
  b.cg_m = at.moment_kg_m / at.mass_kg;
  b.inertia_kg_m2 = at.second_kg_m2 - at.mass_kg * (b.cg_m * b.cg_m);
  b.mass_rate_kg_s = rate.mass_kg;
  b.inertia_rate_kg_m2_s =
      rate.second_kg_m2 - 2 * b.cg_m * rate.moment_kg_m + (b.cg_m * b.cg_m) * rate.mass_kg;
  return b;
}

BodyMass burning_body_mass(const ThrustCurve& curve, const MassMoments& loaded,
                           const MassMoments& burnt, int segment, double t) {
  const double total = curve.total_impulse_ns();
  if (!(total > 0)) return body_mass(loaded, {});
  const double share = curve.impulse_ns(segment, t) / total;
  const double flow = curve.thrust_n(segment, t) / total;
  const MassMoments change{burnt.mass_kg - loaded.mass_kg, burnt.moment_kg_m - loaded.moment_kg_m,
                           burnt.second_kg_m2 - loaded.second_kg_m2};
  const MassMoments at{loaded.mass_kg + change.mass_kg * share,
                       loaded.moment_kg_m + change.moment_kg_m * share,
                       loaded.second_kg_m2 + change.second_kg_m2 * share};
  return body_mass(at, {change.mass_kg * flow, change.moment_kg_m * flow,
                        change.second_kg_m2 * flow});
}

double pitch_acceleration(const BodyMass& mass, double moment_n_m, double nozzle_m,
                          double pitch_rate_rad_s) {
  const double arm = nozzle_m - mass.cg_m;
  const double carried = mass.inertia_rate_kg_m2_s - mass.mass_rate_kg_s * (arm * arm);
  return (moment_n_m - carried * pitch_rate_rad_s) / mass.inertia_kg_m2;
}

AngleOfAttack angle_of_attack(double axial_m_s, double normal_m_s, double airspeed_m_s) {
  if (!(airspeed_m_s > 0)) return {};
  return {atan2_fixed(normal_m_s, axial_m_s), normal_m_s / airspeed_m_s};
}

namespace {

// The state's translation alone, for the point mass's functions.
State translation(const TurningState& y) { return {y[X], y[Z], y[VX], y[VZ]}; }

}  // namespace

TurningMotion::TurningMotion(const FlightSetup& setup)
    : Motion(setup),
      setup_(setup),
      atmosphere_(setup.site),
      wind_(setup.wind_m_s, setup.wind_exponent),
      rail_pitch_rad_(setup.angle_deg * (pi / 180)),
      rail_sin_(sin_degrees(setup.angle_deg)),
      rail_cos_(cos_degrees(setup.angle_deg)),
      area_m2_(pi * setup.diameter_m * setup.diameter_m / 4) {
  // The whole rocket stands on the rail.
  const RailGuides guides = airframe(0).rail_guides();
  rail_travel_m_ = setup.rail_m - (guides.aft_end_m - guides.last_guide_m);
  find_burnt_out();
}

void TurningMotion::find_burnt_out() {
  burnt_out_segment_ = -1;
  const Propulsion& p = propulsion();
  if (!p.burnt_out(p.last_segment())) return;  // a motor still waits for its altitude
  const double t = p.pieces().back().start_s;
  burnt_out_ = body_mass(p.last_segment(), t);
  burnt_out_segment_ = p.last_segment();
}

void TurningMotion::set_propulsion(std::shared_ptr<const Propulsion> propulsion) {
  Motion::set_propulsion(std::move(propulsion));
  find_burnt_out();
}

// The mass, the thrust and the air at the state, with the aerodynamic force
// on a body along its axis: the angle of attack the relative wind makes
// with it, the axial coefficient corrected for that angle, the normal force
// and its CP. Fills f's figures, all but its slope.
template <class Axis>
[[gnu::always_inline]] inline TurningMotion::AxisForces TurningMotion::along_axis(
    double t, const TurningState& y, int segment, Axis axis, TurningForces& f) const {
  AxisForces a;
  a.body = body_mass(segment, t);
  f.thrust_n = thrust_n(segment, t);
  f.mass_kg = a.body.mass_kg;
  f.cg_m = a.body.cg_m;
  double sound = 0;
  f.density_kg_m3 = atmosphere_.density(y[Z], &sound);
  const double ux = y[VX] - wind_.at(y[Z]), uz = y[VZ];
  a.airspeed = std::sqrt(ux * ux + uz * uz);
  f.mach = a.airspeed / sound;
  a.axis = axis();
  const double axial = ux * a.axis.sin + uz * a.axis.cos;
  const double normal = ux * a.axis.cos - uz * a.axis.sin;
  const AngleOfAttack aoa = angle_of_attack(axial, normal, a.airspeed);
  f.alpha_rad = aoa.alpha_rad;
  a.airframe = &this->airframe(segment);
  const Airframe& airframe = *a.airframe;
  const double cd =
      drag_coefficient(segment, t, f.mach, a.airspeed, f.density_kg_m3, sound, f.thrust_n);
  a.ca = cd * airframe.axial_drag_factor(aoa.alpha_rad);
  const NormalForceAt nf = airframe.normal_force(f.mach, aoa.alpha_rad, aoa.sin_alpha);
  a.cn = nf.cn;
  f.cp_m = nf.cp_m;
  a.q_area = 0.5 * f.density_kg_m3 * (a.airspeed * a.airspeed) * area_m2_;
  if (a.airspeed > 0) f.drag_n = a.q_area * (a.ca * axial + a.cn * normal) / a.airspeed;
  return a;
}

// Along the rail only, the rail taking the rest; resting on the pad's stop
// the rocket does not slide below it. The axial drag is the airframe's at
// the angle the relative wind makes with the rail.
TurningForces TurningMotion::on_rail(double t, const TurningState& y, int segment) const {
  TurningForces f;
  const AxisForces a =
      along_axis(t, y, segment, [this] { return SineCosine{rail_sin_, rail_cos_}; }, f);
  double along =
      (f.thrust_n - a.q_area * a.ca) / a.body.mass_kg - standard_gravity_m_s2 * rail_cos_;
  const double travelled = along_rail_m(y);
  const double moving = y[VX] * rail_sin_ + y[VZ] * rail_cos_;
  if (along < 0 && travelled <= 0 && moving <= 0) along = 0;
  f.slope = {y[VX], y[VZ], along * rail_sin_, along * rail_cos_, 0, 0};
  return f;
}

// Free: the thrust and the axial drag along the body axis e = (sin p, cos
// p), the normal force across it along -n, n = (cos p, -sin p) the way the
// nose moves as the pitch p grows, and gravity; the normal force's moment
// about the CG is (x_cp - x_cg) CN q A, turning the nose towards the
// airspeed when the CP is behind the CG.
[[gnu::always_inline]] inline TurningForces TurningMotion::in_flight(double t,
                                                                     const TurningState& y,
                                                                     int segment) const {
  TurningForces f;
  const AxisForces a = along_axis(t, y, segment, [&y] { return sin_cos(y[PITCH]); }, f);
  const SineCosine& p = a.axis;
  const Airframe& airframe = *a.airframe;
  const double along = f.thrust_n - a.q_area * a.ca;
  const double across = -a.q_area * a.cn;
  const double inverse_mass = 1 / a.body.mass_kg;
  const double rate = y[PITCH_RATE];
  const double moment = (f.cp_m - a.body.cg_m) * (a.q_area * a.cn) +
                        airframe.damping_moment_n_m(rate, a.airspeed, f.density_kg_m3,
                                                    a.body.cg_m, f.mach);
  f.slope = {y[VX],
             y[VZ],
             (along * p.sin + across * p.cos) * inverse_mass,
             (along * p.cos - across * p.sin) * inverse_mass - standard_gravity_m_s2,
             rate,
             pitch_acceleration(a.body, moment, airframe.nozzle_m(), rate)};
  return f;
}

// Hanging under its devices: the point mass's forces, the pitch held.
TurningForces TurningMotion::descending(double t, const TurningState& y, int segment,
                                        const Phase& phase) const {
  const Forces point = Motion::forces(t, translation(y), segment, phase, true);
  TurningForces f;
  f.slope = {point.slope[X], point.slope[Z], point.slope[VX], point.slope[VZ], 0, 0};
  f.thrust_n = point.thrust_n;
  f.drag_n = point.drag_n;
  f.mach = point.mach;
  f.density_kg_m3 = point.density_kg_m3;
  f.mass_kg = point.mass_kg;
  f.cg_m = body_mass(segment, t).cg_m;
  f.cp_m = f.cg_m;
  return f;
}

TurningForces TurningMotion::forces(double t, const TurningState& y, int segment,
                                    const Phase& phase) const {
  switch (phase.kind) {
    case PhaseKind::rail:
      return on_rail(t, y, segment);
    case PhaseKind::free:
      return in_flight(t, y, segment);
    case PhaseKind::descent:
      break;
  }
  return descending(t, y, segment, phase);
}

StepResult<6> TurningMotion::step(double t, const TurningState& y, const TurningState& k1,
                                  double h, int segment, const Phase& phase) const {
  if (phase.kind == PhaseKind::descent) {
    const StepResult<4> point =
        Motion::step(t, translation(y), translation(k1), h, segment, phase);
    StepResult<6> out;
    out.y = {point.y[X], point.y[Z], point.y[VX], point.y[VZ], y[PITCH], y[PITCH_RATE]};
    out.slope = {point.slope[X], point.slope[Z], point.slope[VX], point.slope[VZ], 0, 0};
    out.error = point.error;
    out.error_order = point.error_order;
    out.dense.t0 = point.dense.t0;
    out.dense.h = point.dense.h;
    for (std::size_t r = 0; r < 5; ++r) {
      for (std::size_t i = 0; i < 4; ++i) out.dense.r[r][i] = point.dense.r[r][i];
    }
    out.dense.r[0][PITCH] = y[PITCH];
    out.dense.r[0][PITCH_RATE] = y[PITCH_RATE];
    return out;
  }
  if (phase.kind == PhaseKind::rail) {
    return dormand_prince_step<6>(
        [&](double time, const TurningState& state) { return on_rail(time, state, segment).slope; },
        t, y, k1, h, setup_.turning_tolerance);
  }
  return dormand_prince_step<6>(
      [&](double time, const TurningState& state) {
        return in_flight(time, state, segment).slope;
      },
      t, y, k1, h, setup_.turning_tolerance);
}

double TurningMotion::angle_of_attack_rad(const TurningState& y) const {
  const double ux = y[VX] - wind_.at(y[Z]), uz = y[VZ];
  const SineCosine p = sin_cos(y[PITCH]);
  return angle_of_attack(ux * p.sin + uz * p.cos, ux * p.cos - uz * p.sin,
                         std::sqrt(ux * ux + uz * uz))
      .alpha_rad;
}

double TurningMotion::drag_relaxation_time_s(double t, const TurningState& y, int segment,
                                             const Phase& phase) const {
  return Motion::drag_relaxation_time_s(t, translation(y), segment, phase);
}

Row TurningMotion::row(double t, const TurningState& y, int segment, const Phase& phase,
                       unsigned events) const {
  const TurningForces f = forces(t, y, segment, phase);
  const bool hanging = phase.kind == PhaseKind::descent;
  Row r = row_of(t, y, f, events);
  r.turning = true;
  r.angle_of_attack_deg = f.alpha_rad * degrees_per_radian;
  r.pitch_deg = y[PITCH] * degrees_per_radian;
  r.pitch_rate_deg_s = hanging ? 0 : y[PITCH_RATE] * degrees_per_radian;
  return r;
}

}  // namespace volo::physical
