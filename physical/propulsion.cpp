#include "physical/propulsion.h"

#include <algorithm>
#include <cmath>

namespace volo::physical {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A motor's exhaust fills its part of the base in proportion to its thrust
// up to half its average thrust, and all of it above: so the base drag falls
// continuously as the thrust rises at ignition and grows back as it dies at
// burnout, where a jump would have the step control shrink its steps all the
// way to the point of the jump.
constexpr double exhaust_filling_share = 0.5;

std::shared_ptr<const Vehicle> plain_vehicle(const ThrustCurve& thrust, double full_kg,
                                             double empty_kg) {
  auto vehicle = std::make_shared<Vehicle>();
  vehicle->stages.push_back(VehicleStage{});
  VehicleMotor motor;
  motor.thrust = thrust;
  motor.loaded.mass_kg = full_kg;
  motor.burnt.mass_kg = empty_kg;
  vehicle->motors.push_back(motor);
  return vehicle;
}

// The thrust of one motor at `tau` on its curve's segment: the point's own
// value where `tau` is one, so that a curve flown from time 0 keeps its
// values exactly.
double thrust_on(const ThrustCurve& curve, int segment, double tau) {
  const std::vector<CurvePoint>& points = curve.points();
  if (tau == points[segment].time_s) return points[segment].thrust_n;
  if (segment + 1 < static_cast<int>(points.size()) && tau == points[segment + 1].time_s) {
    return points[segment + 1].thrust_n;
  }
  return curve.thrust_n(segment, tau);
}

// What a motor's share of the base its exhaust fills at a thrust.
double filled_area(const VehicleMotor& motor, double thrust_n) {
  const double burn = motor.thrust.burn_time_s();
  if (!(burn > 0) || !(thrust_n > 0)) return 0;
  const double filling = exhaust_filling_share * motor.thrust.total_impulse_ns() / burn;
  if (thrust_n >= filling) return motor.exhaust_area_m2;
  return motor.exhaust_area_m2 * (thrust_n / filling);
}

// The rate at which a motor's mass and moments fall at a thrust: their
// change over its burn, in proportion to the impulse.
MassMoments flow_of(const VehicleMotor& motor, double thrust_n) {
  const double impulse = motor.thrust.total_impulse_ns();
  if (!(impulse > 0)) return {};
  const double share = thrust_n / impulse;
  return {(motor.loaded.mass_kg - motor.burnt.mass_kg) * share,
          (motor.loaded.moment_kg_m - motor.burnt.moment_kg_m) * share,
          (motor.loaded.second_kg_m2 - motor.burnt.second_kg_m2) * share};
}

MassMoments scaled(const MassMoments& m, double factor) {
  return {m.mass_kg * factor, m.moment_kg_m * factor, m.second_kg_m2 * factor};
}

void take(MassMoments& from, const MassMoments& amount) {
  from.mass_kg -= amount.mass_kg;
  from.moment_kg_m -= amount.moment_kg_m;
  from.second_kg_m2 -= amount.second_kg_m2;
}

}  // namespace

MassMoments moments_of(double mass_kg, double cg_m, double inertia_kg_m2) {
  return {mass_kg, mass_kg * cg_m, inertia_kg_m2 + mass_kg * cg_m * cg_m};
}

std::optional<const char*> vehicle_fault(const Vehicle& vehicle) {
  if (vehicle.stages.empty()) return "the vehicle has no stage";
  const int stages = static_cast<int>(vehicle.stages.size());
  const auto bad_trigger = [stages](const Trigger& t) {
    const bool staged = t.kind == TriggerKind::ignition || t.kind == TriggerKind::burnout ||
                        t.kind == TriggerKind::ejection || t.kind == TriggerKind::separation;
    return !std::isfinite(t.delay_s) || t.delay_s < 0 || !std::isfinite(t.altitude_m) ||
           (staged && (t.stage < 0 || t.stage >= stages));
  };
  double total = 0;
  for (const VehicleStage& s : vehicle.stages) {
    if (!std::isfinite(s.airframe.mass_kg) || s.airframe.mass_kg < 0 ||
        !std::isfinite(s.airframe.moment_kg_m) || !std::isfinite(s.airframe.second_kg_m2)) {
      return "a stage's mass is negative or not a finite number";
    }
    if (bad_trigger(s.separation)) return "a stage's separation is not a stage event or delay";
    total += s.airframe.mass_kg;
  }
  for (const VehicleMotor& m : vehicle.motors) {
    if (m.stage < 0 || m.stage >= stages) return "a motor is in no stage of the vehicle";
    if (m.count < 1) return "a motor's count is not at least 1";
    if (!(m.burnt.mass_kg >= 0) || !(m.loaded.mass_kg >= m.burnt.mass_kg) ||
        !std::isfinite(m.loaded.mass_kg)) {
      return "a motor's burnt-out mass is negative or above its loaded mass";
    }
    if (bad_trigger(m.ignition)) return "a motor's ignition is not a stage event or delay";
    if (m.ejection_delay_s && !(*m.ejection_delay_s >= 0)) return "a motor's delay is negative";
    for (const CurvePoint& p : m.thrust.points()) {
      if (!std::isfinite(p.time_s) || !std::isfinite(p.thrust_n)) {
        return "a point of a thrust curve is not a finite number";
      }
    }
    total += m.burnt.mass_kg;
  }
  if (!(total > 0)) return "the vehicle's mass without propellant is not above 0";
  return std::nullopt;
}

Propulsion::Propulsion(const ThrustCurve& thrust, double full_kg, double empty_kg)
    : Propulsion(plain_vehicle(thrust, full_kg, empty_kg)) {}

Propulsion::Propulsion(std::shared_ptr<const Vehicle> vehicle,
                       std::vector<std::optional<double>> fired_s)
    : vehicle_(std::move(vehicle)), fired_s_(std::move(fired_s)) {
  fired_s_.resize(vehicle_->motors.size() + vehicle_->stages.size());
  time_triggers();
  build_pieces();
  list_happenings();
}

bool Propulsion::attached(int stage, double time_s) const {
  for (int j = 1; j <= stage; ++j) {
    if (separation_s_[j] && *separation_s_[j] <= time_s) return false;
  }
  return true;
}

// The time of a trigger's event, once it is known. A stage's events are
// those of its motors that ignite while it is attached: the first ignition,
// the last burnout, the first ejection charge; each known once all its
// motors' ignitions are.
std::optional<double> Propulsion::event_s(const Trigger& trigger, std::size_t index) const {
  switch (trigger.kind) {
    case TriggerKind::launch:
      return 0.0;
    case TriggerKind::never:
      return std::nullopt;
    case TriggerKind::altitude:
      return fired_s_[index];
    case TriggerKind::separation:
      return trigger.stage >= 1 ? separation_s_[trigger.stage] : std::nullopt;
    default:
      break;
  }
  const std::vector<VehicleMotor>& motors = vehicle_->motors;
  bool any = false;
  double best = trigger.kind == TriggerKind::burnout ? -infinity : infinity;
  for (std::size_t i = 0; i < motors.size(); ++i) {
    const VehicleMotor& m = motors[i];
    if (m.stage != trigger.stage || m.ignition.kind == TriggerKind::never) continue;
    if (!ignition_s_[i]) return std::nullopt;
    const double lit = *ignition_s_[i];
    if (!attached(m.stage, lit)) continue;
    const double out = lit + m.thrust.burn_time_s();
    if (trigger.kind == TriggerKind::ignition) {
      best = std::min(best, lit);
    } else if (trigger.kind == TriggerKind::burnout) {
      best = std::max(best, out);
    } else if (m.ejection_delay_s) {
      best = std::min(best, out + *m.ejection_delay_s);
    } else {
      continue;
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return best;
}

// Every trigger whose event is known, in passes until none more can be
// timed (a trigger on an air start that has not fired, or one that waits on
// itself, stays untimed: it never happens).
void Propulsion::time_triggers() {
  const std::vector<VehicleMotor>& motors = vehicle_->motors;
  const std::vector<VehicleStage>& stages = vehicle_->stages;
  ignition_s_.assign(motors.size(), std::nullopt);
  separation_s_.assign(stages.size(), std::nullopt);
  for (std::size_t pass = 0; pass <= motors.size() + stages.size(); ++pass) {
    bool timed = false;
    for (std::size_t i = 0; i < motors.size(); ++i) {
      if (ignition_s_[i]) continue;
      if (const std::optional<double> t = event_s(motors[i].ignition, i)) {
        ignition_s_[i] = *t + motors[i].ignition.delay_s;
        timed = true;
      }
    }
    for (std::size_t k = 1; k < stages.size(); ++k) {
      if (separation_s_[k]) continue;
      if (const std::optional<double> t = event_s(stages[k].separation, motors.size() + k)) {
        separation_s_[k] = *t + stages[k].separation.delay_s;
        timed = true;
      }
    }
    if (!timed) break;
  }
  const auto waits = [this](const Trigger& t, std::size_t index) {
    return t.kind == TriggerKind::altitude && !fired_s_[index];
  };
  awaiting_altitude_ = false;
  for (std::size_t i = 0; i < motors.size(); ++i) {
    if (waits(motors[i].ignition, i)) awaiting_altitude_ = true;
  }
  for (std::size_t k = 1; k < stages.size(); ++k) {
    if (waits(stages[k].separation, motors.size() + k)) awaiting_altitude_ = true;
  }
}

void Propulsion::build_pieces() {
  const std::vector<VehicleMotor>& motors = vehicle_->motors;
  const std::vector<VehicleStage>& stages = vehicle_->stages;
  // The motors that ignite, and the time each stops: at its burnout, or
  // earlier when its stage leaves.
  std::vector<bool> lit(motors.size(), false);
  std::vector<double> stop(motors.size(), 0);
  std::vector<double> breaks{0};
  for (std::size_t i = 0; i < motors.size(); ++i) {
    if (!ignition_s_[i] || !attached(motors[i].stage, *ignition_s_[i])) continue;
    lit[i] = true;
    const double ignition = *ignition_s_[i];
    stop[i] = ignition + motors[i].thrust.burn_time_s();
    for (int k = 1; k <= motors[i].stage; ++k) {
      if (separation_s_[k]) stop[i] = std::min(stop[i], *separation_s_[k]);
    }
    for (const CurvePoint& p : motors[i].thrust.points()) {
      const double t = ignition + p.time_s;
      if (t < stop[i]) breaks.push_back(t);
    }
    breaks.push_back(stop[i]);
  }
  for (std::size_t k = 1; k < stages.size(); ++k) {
    if (separation_s_[k]) breaks.push_back(*separation_s_[k]);
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

  std::vector<MassMoments> current(motors.size());
  for (std::size_t i = 0; i < motors.size(); ++i) current[i] = motors[i].loaded;
  launch_thrust_n_ = 0;
  for (std::size_t i = 0; i < motors.size(); ++i) {
    const double burn = motors[i].thrust.burn_time_s();
    if (lit[i] && *ignition_s_[i] == 0 && burn > 0) {
      launch_thrust_n_ += motors[i].count * (motors[i].thrust.total_impulse_ns() / burn);
    }
  }
  pieces_.clear();
  for (std::size_t b = 0; b < breaks.size(); ++b) {
    Piece piece;
    piece.start_s = breaks[b];
    piece.end_s = b + 1 < breaks.size() ? breaks[b + 1] : infinity;
    const double a = piece.start_s, e = piece.end_s;
    int lowest = static_cast<int>(stages.size()) - 1;
    while (lowest > 0 && !attached(lowest, a)) --lowest;
    piece.lowest_stage = lowest;
    for (int k = 0; k <= lowest; ++k) piece.at_start += stages[k].airframe;
    for (std::size_t i = 0; i < motors.size(); ++i) {
      if (motors[i].stage <= lowest) piece.at_start += current[i];
    }
    for (std::size_t i = 0; i < motors.size() && e < infinity; ++i) {
      const VehicleMotor& m = motors[i];
      if (!lit[i] || a < *ignition_s_[i] || a >= stop[i]) continue;
      const double ignition = *ignition_s_[i];
      const int segment = m.thrust.segment_at(0.5 * (a + e) - ignition);
      const double t0 = thrust_on(m.thrust, segment, a - ignition);
      const double t1 = thrust_on(m.thrust, segment, e - ignition);
      piece.thrust0_n += m.count * t0;
      piece.thrust1_n += m.count * t1;
      piece.flow0 += flow_of(m, t0);
      piece.flow1 += flow_of(m, t1);
      piece.exhaust0_m2 += filled_area(m, t0);
      piece.exhaust1_m2 += filled_area(m, t1);
      if (e >= ignition + m.thrust.burn_time_s() && m.thrust.total_impulse_ns() > 0) {
        current[i] = m.burnt;
      } else {
        take(current[i], scaled(flow_of(m, 0.5 * (t0 + t1)), e - a));
      }
    }
    pieces_.push_back(piece);
  }
}

void Propulsion::list_happenings() {
  const std::vector<VehicleMotor>& motors = vehicle_->motors;
  const int stages = static_cast<int>(vehicle_->stages.size());
  happenings_.clear();
  for (int k = 0; k < stages; ++k) {
    const std::size_t index = motors.size() + static_cast<std::size_t>(k);
    const std::optional<double> first = event_s({TriggerKind::ignition, k}, index);
    if (first && *first > 0) happenings_.push_back({*first, Kind::ignition, k});
    // A stage's burnout counts while it is attached, and also at the instant
    // it separates: a separation on the burnout with no delay is caused by
    // the burnout, which happened on the rocket.
    const std::optional<double> out = event_s({TriggerKind::burnout, k}, index);
    if (out && (attached(k, *out) || attached(k, std::nextafter(*out, -infinity)))) {
      happenings_.push_back({*out, Kind::burnout, k});
    }
    // A stage taken away by the one above it does not separate itself.
    if (k >= 1 && separation_s_[k] && attached(k - 1, *separation_s_[k])) {
      happenings_.push_back({*separation_s_[k], Kind::separation, k});
    }
  }
  std::stable_sort(happenings_.begin(), happenings_.end(),
                   [](const Happening& a, const Happening& b) {
                     return a.time_s < b.time_s || (a.time_s == b.time_s && a.kind < b.kind);
                   });

  // The summary's burnout: the top stage's, or the last of any stage.
  const std::optional<double> top = event_s({TriggerKind::burnout, 0}, 0);
  burnout_s_ = top ? *top : 0;
  if (!top) {
    for (const Happening& h : happenings_) {
      if (h.kind == Kind::burnout) burnout_s_ = std::max(burnout_s_, h.time_s);
    }
  }
  // While a top stage's motor waits on an air start, its burnout is not
  // known yet: infinitely far.
  for (std::size_t i = 0; i < motors.size() && awaiting_altitude_; ++i) {
    if (motors[i].stage == 0 && motors[i].ignition.kind != TriggerKind::never && !ignition_s_[i]) {
      burnout_s_ = infinity;
    }
  }
  ejection_s_ = event_s({TriggerKind::ejection, 0}, 0);
}

int Propulsion::segment_at(double time_s) const {
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), time_s,
                                      [](double t, const Piece& p) { return t < p.start_s; });
  if (after == pieces_.begin()) return 0;
  return static_cast<int>(after - pieces_.begin()) - 1;
}

BodyMass Propulsion::body_mass(int segment, double t) const {
  const MassMoments at = moments(segment, t);
  if (segment == last_segment()) return physical::body_mass(at, {});
  const Piece& p = pieces_[segment];
  const double f = fraction(p, t);
  const auto rate = [f](double flow0, double flow1) { return -(flow0 + (flow1 - flow0) * f); };
  return physical::body_mass(
      at, {rate(p.flow0.mass_kg, p.flow1.mass_kg), rate(p.flow0.moment_kg_m, p.flow1.moment_kg_m),
           rate(p.flow0.second_kg_m2, p.flow1.second_kg_m2)});
}

MassMoments Propulsion::moments(int segment, double t) const {
  const Piece& p = pieces_[segment];
  if (segment == last_segment()) return p.at_start;
  const double f = fraction(p, t);
  const double dt = t - p.start_s;
  const auto fallen = [f, dt](double start, double flow0, double flow1) {
    return start - 0.5 * (flow0 + (flow0 + (flow1 - flow0) * f)) * dt;
  };
  return {fallen(p.at_start.mass_kg, p.flow0.mass_kg, p.flow1.mass_kg),
          fallen(p.at_start.moment_kg_m, p.flow0.moment_kg_m, p.flow1.moment_kg_m),
          fallen(p.at_start.second_kg_m2, p.flow0.second_kg_m2, p.flow1.second_kg_m2)};
}

std::optional<double> Propulsion::next_altitude(double time_s) const {
  if (!awaiting_altitude_) return std::nullopt;
  std::optional<double> lowest;
  const auto consider = [&](const Trigger& t, std::size_t index, int stage) {
    if (t.kind != TriggerKind::altitude || fired_s_[index] || !attached(stage, time_s)) return;
    if (!lowest || t.altitude_m < *lowest) lowest = t.altitude_m;
  };
  const std::vector<VehicleMotor>& motors = vehicle_->motors;
  for (std::size_t i = 0; i < motors.size(); ++i) consider(motors[i].ignition, i, motors[i].stage);
  for (std::size_t k = 1; k < vehicle_->stages.size(); ++k) {
    consider(vehicle_->stages[k].separation, motors.size() + k, static_cast<int>(k));
  }
  return lowest;
}

Propulsion Propulsion::fired_at(double time_s, double height_m) const {
  std::vector<std::optional<double>> fired = fired_s_;
  const auto fire = [&](const Trigger& t, std::size_t index, int stage) {
    if (t.kind == TriggerKind::altitude && !fired[index] && attached(stage, time_s) &&
        t.altitude_m <= height_m) {
      fired[index] = time_s;
    }
  };
  const std::vector<VehicleMotor>& motors = vehicle_->motors;
  for (std::size_t i = 0; i < motors.size(); ++i) fire(motors[i].ignition, i, motors[i].stage);
  for (std::size_t k = 1; k < vehicle_->stages.size(); ++k) {
    fire(vehicle_->stages[k].separation, motors.size() + k, static_cast<int>(k));
  }
  return Propulsion(vehicle_, std::move(fired));
}

}  // namespace volo::physical
