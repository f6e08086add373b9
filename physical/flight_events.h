// The flight's events: those found within a step, where a function of the
// motion falls through zero, and those at planned times, on which steps end;
// and what the summary makes of them. The definitions of Flight's members
// for flight_run.cpp, which instantiates them for each motion.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>

#include "physical/event_finding.h"
#include "physical/flight_run.h"
#include "physical/recovery.h"
#include "physical/turning.h"

namespace volo::physical {
namespace flight_thresholds {

// Below about 15 m/s off the rail the fins have too little air over them to
// keep the rocket pointing into the wind: the usual rule for a safe launch.
inline constexpr double slow_off_rail_m_s = 15;
// From about Mach 0.8 the air over the body reaches the speed of sound and
// the drag rises: a constant Cd measured slower no longer holds.
constexpr double transonic_mach = 0.8;
// Above about 20 m/s at ejection the parachute, its cord or the body tear.
constexpr double fast_ejection_m_s = 20;
// Above about 7 m/s a model rocket lands hard enough to break (the usual
// parachutes bring one down at 3.5 to 6 m/s).
constexpr double hard_landing_m_s = 7;
// Below five times its weight a rocket leaves the rail too slowly to fly
// straight: the usual rule of thumb.
constexpr double low_thrust_to_weight = 5;
// A parachute opening above about 30 m/s through the air takes a shock that
// tears it or strips its cord.
constexpr double hard_opening_m_s = 30;
// More than 2 s after the apogee the rocket is falling fast before its
// parachute opens: the margin the volo model's delay_far takes too.
constexpr double late_ejection_s = 2;
// A rocket leaning more than 20 degrees from the vertical at burnout has
// turned into the wind far enough to fly a long way upwind, low: the usual
// limit for a safe launch in wind.
constexpr double weathercocking_deg = 20;
// Beyond about 10 degrees the normal force leaves its linear range, the CP
// moves and the drag climbs: a stable rocket in a steady climb stays well
// within it.
constexpr double high_angle_of_attack_deg = 10;

}  // namespace flight_thresholds


// What each event found within a step tests, when it is looked for, and
// whether it changes the motion (then the step is cut there and
// change_at_cut makes the change). In the order events at the same instant
// are taken.
template <class M>
const typename Flight<M>::CrossingEvent Flight<M>::crossing_events[] = {
    // The rocket has gone a rail's length along the rail: it flies free.
    {event_rail_exit, [](const Flight& f) { return f.phase_.kind == PhaseKind::rail; },
     [](const Flight& f, const S& y, const S&) {
       return f.motion_.along_rail_m(y) - f.motion_.rail_travel_m();
     },
     true, false, [](const Flight&, const S&) { return true; }},
    // The speed stops growing: noted only.
    {event_max_velocity,
     [](const Flight& f) {
       return !f.max_velocity_found_ && !f.past_apogee_ && !f.ignition_pending();
     },
     [](const Flight& f, const S& y, const S& slope) { return f.motion_.tangential(y, slope); },
     false, false, [](const Flight&, const S&) { return false; }},
    // The climb ends: the flight ends there when it is flown to the apogee;
    // it ejects there when no delay is set; a device by altitude opens there
    // when the rocket, ejected on the way up, is already below its altitude.
    {event_apogee, [](const Flight& f) { return !f.past_apogee_; },
     [](const Flight&, const S& y, const S&) { return y[VZ]; }, false, false,
     [](const Flight& f, const S& y) {
       return f.plan_.end_at_apogee || f.ejects_at_apogee() || f.deploys_at_apogee() ||
              f.opens_by_altitude_at(y[Z]);
     }},
    // Down to the next device's altitude, past the apogee (and after the
    // ejection, for a device that needs it): it opens.
    {event_main_opening,
     [](const Flight& f) { return f.plan_.deploy && f.past_apogee_ && f.next_altitude_ >= 0; },
     [](const Flight& f, const S& y, const S&) {
       return y[Z] - f.s_.recovery[static_cast<std::size_t>(f.next_altitude_)].altitude_m;
     },
     false, false, [](const Flight&, const S&) { return true; }},
    // Climbing through the altitude an air start waits for: it fires.
    {event_ignition, [](const Flight& f) { return f.air_start_m_ && !f.past_apogee_; },
     [](const Flight& f, const S& y, const S&) { return y[Z] - *f.air_start_m_; }, true, false,
     [](const Flight&, const S&) { return true; }},
    // The ground: the flight ends. Also from the ground itself, for a rocket
    // without a rail that cannot climb from the lift-off.
    {event_landing, [](const Flight&) { return true; },
     [](const Flight&, const S& y, const S&) { return y[Z]; }, false, true,
     [](const Flight&, const S&) { return true; }},
};

// The events within the step, in time order, and the earliest that changes
// the motion: the first found of those at the same instant.
template <class M>
typename Flight<M>::StepEvents Flight<M>::find_events(const StepResult<N>& step, double step_h) const {
  StepEvents out;
  const DenseStep<N>& dense = step.dense;
  for (const CrossingEvent& e : crossing_events) {
    if (!e.armed(*this)) continue;
    const double g0 = e.value(*this, y_, k1_);
    const double g1 = e.value(*this, step.y, step.slope);
    double theta = 0;
    if (e.from_zero && g0 == 0 && (e.rising ? g1 > 0 : g1 < 0)) {
      theta = 0;
    } else if (e.rising ? !(g0 < 0 && g1 >= 0) : !(g0 > 0 && g1 <= 0)) {
      continue;
    } else {
      const auto g = [&](double th) { return e.value(*this, dense.at(th), dense.slope(th)); };
      theta = crossing(g, g0, g1, step_h);
    }
    out.found[out.count++] = {theta, e.event};
    if (theta < out.cut && e.changes_motion(*this, dense.at(theta))) {
      out.cut = theta;
      out.cut_event = e.event;
    }
  }
  if (ejection_at_ && !ejection_moves_ && !ejected_ && *ejection_at_ > dense.t0 &&
      *ejection_at_ <= dense.time(1)) {
    out.found[out.count++] = {(*ejection_at_ - dense.t0) / dense.h, event_ejection};
  }
  for (int i = 1; i < out.count; ++i) {
    for (int j = i; j > 0 && out.found[j].theta < out.found[j - 1].theta; --j) {
      std::swap(out.found[j], out.found[j - 1]);
    }
  }
  return out;
}

// What the summary records of an event the step passes.
template <class M>
void Flight<M>::note(Event event, double t, const S& y) {
  if (event == event_apogee) {
    past_apogee_ = true;
    out_.apogee_m = y[Z];
    out_.apogee_time_s = t;
  } else if (event == event_ejection) {
    unsigned marks = 0;
    eject(t, y, marks);
  } else if (event == event_max_velocity) {
    max_velocity_found_ = true;
    out_.max_velocity_m_s = std::max(out_.max_velocity_m_s, speed(y));
    out_.max_mach = std::max(out_.max_mach, motion_.mach(y));
  }
}

// The change an event that cut the step makes, at the step's new end.
template <class M>
void Flight<M>::change_at_cut(Event event, unsigned& marks) {
  switch (event) {
    case event_rail_exit:
      phase_.kind = PhaseKind::free;
      out_.rail_exit_velocity_m_s = speed(y_);
      out_.stability_margin_rail_exit_cal =
          margin_cal(t_, motion_.mach(y_), motion_.rail_incidence_rad(y_));
      out_.min_stability_margin_cal = out_.stability_margin_rail_exit_cal;
      break;
    case event_apogee:
      note(event, t_, y_);
      if (plan_.end_at_apogee) {
        ended_ = true;
        break;
      }
      if (ejects_at_apogee()) {
        eject(t_, y_, marks);
      } else {
        open_by_altitude(t_, y_, marks);
      }
      deploy_at_apogee(t_, y_, marks);
      break;
    case event_main_opening:
      if (!trigger_device(static_cast<std::size_t>(next_altitude_), t_, y_)) {
        marks &= ~static_cast<unsigned>(event_main_opening);
      }
      break;
    case event_ignition:
      marks &= ~static_cast<unsigned>(event_ignition);
      fire_air_start(marks);
      break;
    case event_landing:
      land(marks);
      break;
    default:
      break;
  }
  // An event found a hair above the ground may leave the cut on or below it
  // (within the events' tolerance): the rocket has landed there too.
  if (!ended_ && past_apogee_ && y_[Z] <= 0) land(marks);
}

template <class M>
void Flight<M>::land(unsigned& marks) {
  ended_ = true;
  marks |= event_landing;
  out_.landing_time_s = t_;
  out_.landing_distance_m = y_[X];
  out_.landing_velocity_m_s = speed(y_);
  landing_descent_m_s_ = -y_[VZ];
  y_[Z] = 0;
}

// On a piece's end or a planned time: what happens there.
template <class M>
void Flight<M>::change_at_break(unsigned& marks) {
  segment_ = motion_.propulsion().segment_at(t_);
  happen(marks);
  if (ejection_at_ && !ejected_ && t_ >= *ejection_at_) eject(t_, y_, marks);
  open_due_devices(marks);
  if (t_ >= s_.time_limit_s) {
    ended_ = true;
    out_.status = FlightStatus::time_limit;
  }
}

template <class M>
void Flight<M>::happen(unsigned& marks) {
  const auto same = [](const Propulsion::Happening& a, const Propulsion::Happening& b) {
    return a.time_s == b.time_s && a.kind == b.kind && a.stage == b.stage;
  };
  for (const Propulsion::Happening& h : motion_.propulsion().happenings()) {
    if (h.time_s > t_) break;
    if (std::find_if(happened_.begin(), happened_.end(), [&](const Propulsion::Happening& d) {
          return same(d, h);
        }) != happened_.end()) {
      continue;
    }
    happened_.push_back(h);
    switch (h.kind) {
      case Propulsion::Kind::ignition:
        marks |= event_ignition;
        break;
      case Propulsion::Kind::burnout:
        marks |= event_burnout;
        if (h.time_s == motion_.burn_time_s()) {
          out_.burnout_height_m = y_[Z];
          out_.burnout_velocity_m_s = speed(y_);
          if constexpr (turns) out_.burnout_pitch_deg = y_[PITCH] * degrees_per_radian;
        }
        break;
      case Propulsion::Kind::separation:
        marks |= event_separation;
        break;
    }
  }
  // A separation may leave behind a trigger that waited on the stage.
  air_start_m_ = motion_.propulsion().next_altitude(t_);
}

// The triggers at or below the height reached fire: the propulsion is timed
// anew from them, and what they set off at once happens now.
template <class M>
void Flight<M>::fire_air_start(unsigned& marks) {
  motion_.set_propulsion(
      std::make_shared<const Propulsion>(motion_.propulsion().fired_at(t_, y_[Z])));
  segment_ = motion_.propulsion().segment_at(t_);
  out_.burnout_time_s = motion_.burn_time_s();
  if (!ejected_) time_ejection();
  happen(marks);
}

template <class M>
bool Flight<M>::ignition_pending() const {
  const Propulsion& propulsion = motion_.propulsion();
  if (air_start_m_ && !past_apogee_) return true;
  for (const Propulsion::Happening& h : propulsion.happenings()) {
    if (h.kind == Propulsion::Kind::ignition && h.time_s > t_) return true;
  }
  return false;
}

// The static margin at an instant: the CP of the rocket flying then, at its
// Mach number, less its CG, in calibers.
template <class M>
std::optional<double> Flight<M>::margin_cal(double t, double mach, double alpha_rad) const {
  const BodyLift* lift = motion_.lift(segment_);
  if (!lift || !(motion_.diameter_m() > 0)) return std::nullopt;
  const double cp = alpha_rad == 0 ? lift->lift(mach).cp_m : lift->cp_m(mach, alpha_rad);
  return (cp - motion_.body_mass(segment_, t).cg_m) / motion_.diameter_m();
}

template <class M>
void Flight<M>::note_margin(double t, double mach) {
  if (past_apogee_ || phase_.kind == PhaseKind::rail) return;
  // A turning rocket's at its own angle of attack, where the body's lift
  // moves the CP forwards; the point mass flies at none.
  double alpha = 0;
  if constexpr (turns) alpha = std::fabs(motion_.angle_of_attack_rad(y_));
  const std::optional<double> margin = margin_cal(t, mach, alpha);
  if (!margin) return;
  if (!out_.min_stability_margin_cal || *margin < *out_.min_stability_margin_cal) {
    out_.min_stability_margin_cal = margin;
  }
}

// Without a delay the charge fires at the apogee, when there is a device for
// it to open; a vehicle's motors fire their own.
template <class M>
bool Flight<M>::ejects_at_apogee() const {
  return !s_.delay_s && !s_.vehicle && plan_.deploy && !ejected_ &&
         find_device(s_.recovery, Deploy::ejection);
}

// The ejection opens the devices it deploys, and, past the apogee, those by
// altitude that the rocket is already below.
template <class M>
void Flight<M>::eject(double t, const S& y, unsigned& marks) {
  ejected_ = true;
  marks |= event_ejection;
  out_.ejection_time_s = t;
  out_.ejection_altitude_m = y[Z];
  out_.ejection_velocity_m_s = speed(y);
  next_altitude_ = find_next_altitude_device();
  if (!plan_.deploy) return;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (s_.recovery[i].deploy == Deploy::ejection && !opened_[i]) trigger_device(i, t, y);
  }
  if (past_apogee_) open_by_altitude(t, y, marks);
}

template <class M>
bool Flight<M>::deploys_at_apogee() const {
  if (!plan_.deploy) return false;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (s_.recovery[i].deploy == Deploy::apogee && !opened_[i] && !due_s_[i]) return true;
  }
  return false;
}

template <class M>
void Flight<M>::deploy_at_apogee(double t, const S& y, unsigned& marks) {
  if (!plan_.deploy) return;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (s_.recovery[i].deploy != Deploy::apogee || opened_[i] || due_s_[i]) continue;
    if (trigger_device(i, t, y)) marks |= event_deployment;
  }
}

template <class M>
bool Flight<M>::waits_for_altitude(std::size_t i) const {
  const RecoveryDevice& d = s_.recovery[i];
  return d.deploy == Deploy::altitude && !opened_[i] && !due_s_[i] &&
         (ejected_ || !d.after_ejection);
}

// Whether a device by altitude, waiting for it, would open at this height.
template <class M>
bool Flight<M>::opens_by_altitude_at(double height_m) const {
  if (!plan_.deploy) return false;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (waits_for_altitude(i) && s_.recovery[i].altitude_m >= height_m) return true;
  }
  return false;
}

template <class M>
void Flight<M>::open_by_altitude(double t, const S& y, unsigned& marks) {
  if (!opens_by_altitude_at(y[Z])) return;
  bool opened = false;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (waits_for_altitude(i) && s_.recovery[i].altitude_m >= y[Z]) {
      opened = trigger_device(i, t, y) || opened;
    }
  }
  if (opened) marks |= event_main_opening;
}

template <class M>
bool Flight<M>::trigger_device(std::size_t index, double t, const S& y) {
  const double delay = s_.recovery[index].delay_s;
  if (delay > 0) {
    due_s_[index] = t + delay;
    next_altitude_ = find_next_altitude_device();
    return false;
  }
  open_device(index, t, y);
  return true;
}

// The devices whose delay has run out by now.
template <class M>
void Flight<M>::open_due_devices(unsigned& marks) {
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (!due_s_[i] || opened_[i] || *due_s_[i] > t_) continue;
    open_device(i, t_, y_);
    marks |= event_deployment;
  }
}

template <class M>
void Flight<M>::open_device(std::size_t index, double t, const S& y) {
  const RecoveryDevice& device = s_.recovery[index];
  opened_[index] = true;
  next_altitude_ = find_next_altitude_device();
  phase_.kind = PhaseKind::descent;
  const double area = drag_area_m2(device.parachute);
  phase_.device_area_m2 = phase_.device_area_m2 + area;
  DeviceOpening& o = out_.devices[index];
  const double airspeed = motion_.airspeed_m_s(y);
  o.time_s = t;
  o.altitude_m = y[Z];
  o.velocity_m_s = airspeed;
  o.load_n = 0.5 * motion_.density_kg_m3(y[Z]) * airspeed * airspeed * area;
  if (phase_.device_area_m2 > 0) {
    o.descent_rate_m_s =
        steady_descent_rate_m_s(motion_.propulsion().final_mass_kg(),
                                motion_.ground_density_kg_m3(), phase_.device_area_m2);
  }
}

// The device waiting for its altitude to open by it next (the highest), or
// -1.
template <class M>
int Flight<M>::find_next_altitude_device() const {
  int next = -1;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (!waits_for_altitude(i)) continue;
    const RecoveryDevice& d = s_.recovery[i];
    if (next < 0 || d.altitude_m > s_.recovery[static_cast<std::size_t>(next)].altitude_m) {
      next = static_cast<int>(i);
    }
  }
  return next;
}

template <class M>
void Flight<M>::finish() {
  // An air start that never fired leaves the burnout of the motors that did.
  if (!std::isfinite(out_.burnout_time_s)) {
    out_.burnout_time_s = 0;
    for (const Propulsion::Happening& h : motion_.propulsion().happenings()) {
      if (h.kind == Propulsion::Kind::burnout) out_.burnout_time_s = h.time_s;
    }
  }
  if (plan_.find_optimum) {
    const std::optional<double> apogee_time = coasted_ ? coast_apogee_time_s_ : out_.apogee_time_s;
    if (apogee_time) out_.optimum_delay_s = *apogee_time - out_.burnout_time_s;
  }
  // The device opened last descends with all those open before it.
  const DeviceOpening* last = nullptr;
  for (const DeviceOpening& d : out_.devices) {
    if (d.time_s && (!last || *d.time_s >= *last->time_s)) last = &d;
  }
  if (last) out_.descent_rate_m_s = last->descent_rate_m_s;
  out_.warnings = warnings();
}

template <class M>
unsigned Flight<M>::warnings() const {
  using namespace flight_thresholds;
  const FlightSummary& o = out_;
  unsigned w = 0;
  if (o.rail_exit_velocity_m_s && *o.rail_exit_velocity_m_s < slow_off_rail_m_s) {
    w |= warning_slow_off_rail;
  }
  if (o.max_mach > transonic_mach && !motion_.drag_depends_on_mach()) w |= warning_transonic;
  if (o.ejection_velocity_m_s && *o.ejection_velocity_m_s > fast_ejection_m_s) {
    w |= warning_fast_ejection;
  }
  if (o.landing_time_s && landing_descent_m_s_ > hard_landing_m_s) w |= warning_hard_landing;
  if (o.liftoff_thrust_to_weight < low_thrust_to_weight) w |= warning_low_thrust_to_weight;
  if (o.min_stability_margin_cal) {
    if (*o.min_stability_margin_cal < unstable_below_cal) {
      w |= warning_unstable;
    } else if (*o.min_stability_margin_cal < marginal_below_cal) {
      w |= warning_marginal_stability;
    }
  }
  bool above_apogee = false;
  for (const RecoveryDevice& d : s_.recovery) {
    if (d.deploy == Deploy::altitude && o.apogee_m && d.altitude_m >= *o.apogee_m) {
      above_apogee = true;
    }
  }
  if (above_apogee) w |= warning_main_above_apogee;
  if (ejection_at_ && !ejected_ && o.landing_time_s) {
    w |= warning_no_ejection;
  } else if (ejection_at_ && o.apogee_time_s &&
             *ejection_at_ - *o.apogee_time_s > late_ejection_s) {
    w |= warning_late_ejection;
  }
  for (const DeviceOpening& d : o.devices) {
    if (d.velocity_m_s && *d.velocity_m_s > hard_opening_m_s) w |= warning_hard_opening;
    if (!above_apogee && d.deploy == Deploy::altitude && d.time_s &&
        d.time_s == o.ejection_time_s) {
      w |= warning_main_at_ejection;
    }
  }
  if (o.burnout_pitch_deg && std::fabs(*o.burnout_pitch_deg) > weathercocking_deg) {
    w |= warning_weathercocking;
  }
  if (o.max_angle_of_attack_deg && *o.max_angle_of_attack_deg > high_angle_of_attack_deg) {
    w |= warning_high_angle_of_attack;
  }
  return w;
}

}  // namespace volo::physical
