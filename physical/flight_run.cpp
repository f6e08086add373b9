#include "physical/flight_run.h"

#include <algorithm>
#include <cmath>

#include "physical/event_finding.h"
#include "physical/flight_events.h"
#include "physical/turning.h"

namespace volo::physical {
namespace {

constexpr std::string_view non_finite_reason =
    "the motion became infinite or not a number: the air, the wind or the drag is beyond what "
    "the model can fly";
constexpr std::string_view stiff_reason =
    "the flight took more steps than any flight needs: its motion is too stiff to integrate, its "
    "drag far too large for its mass";

template <std::size_t N>
bool finite(const StepResult<N>& step) {
  if (!std::isfinite(step.error)) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (!std::isfinite(step.y[i]) || !std::isfinite(step.slope[i])) return false;
  }
  return true;
}

}  // namespace

template <class M>
Flight<M>::Flight(const FlightSetup& setup, Plan plan, FlightObserver* observer)
    : s_(setup), plan_(std::move(plan)), observer_(observer), motion_(setup) {
  probe_speeds_.assign(plan_.probe_times.size(), std::nullopt);
  opened_.assign(s_.recovery.size(), false);
  due_s_.assign(s_.recovery.size(), std::nullopt);
  out_.devices.resize(s_.recovery.size());
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    out_.devices[i].deploy = s_.recovery[i].deploy;
  }
  time_ejection();
  ejection_moves_ = plan_.deploy && !s_.recovery.empty();
  next_altitude_ = find_next_altitude_device();
  air_start_m_ = motion_.propulsion().next_altitude(0);
  y_ = motion_.initial_state();
}

// The delay counts from the burnout; without one, a vehicle's motors eject
// by their own charge.
template <class M>
void Flight<M>::time_ejection() {
  if (s_.delay_s) {
    ejection_at_ = motion_.burn_time_s() + *s_.delay_s;
  } else if (s_.vehicle) {
    ejection_at_ = motion_.propulsion().ejection_s();
  }
}

template <class M>
FlightSummary Flight<M>::run() {
  if (lift_off()) {
    while (!ended_) advance();
    out_.max_velocity_m_s = std::max(out_.max_velocity_m_s, ascent_speed_);
    out_.end_time_s = t_;
    out_.end_height_m = y_[Z];
  }
  finish();
  return out_;
}

// The first time the thrust exceeds the weight along the rail; within a
// segment by bisection, the thrust and the mass being known functions of
// time.
template <class M>
double Flight<M>::liftoff_time(bool& lifts) const {
  lifts = true;
  if (motion_.excess_thrust_n(0, 0) > 0) return 0;
  const Propulsion& propulsion = motion_.propulsion();
  const int last = propulsion.last_segment();
  for (int segment = 0; segment < last; ++segment) {
    double a = propulsion.pieces()[segment].start_s;
    double b = propulsion.segment_end_s(segment);
    if (!(motion_.excess_thrust_n(segment, b) > 0)) continue;
    for (int i = 0; i < crossing_iteration_limit && b - a > event_time_tolerance_s; ++i) {
      const double c = 0.5 * (a + b);
      if (c <= a || c >= b) break;
      (motion_.excess_thrust_n(segment, c) > 0 ? b : a) = c;
    }
    return b;
  }
  lifts = false;
  return motion_.burn_time_s();
}

// On the pad until the lift-off: the rows of the wait, then the lift-off's.
// False when the rocket stays on the pad.
template <class M>
bool Flight<M>::lift_off() {
  const double full_weight = motion_.mass_kg(0, 0) * standard_gravity_m_s2;
  out_.burnout_time_s = motion_.burn_time_s();
  out_.liftoff_thrust_to_weight =
      full_weight > 0 ? motion_.propulsion().launch_thrust_n() / full_weight : 0;
  bool lifts = false;
  t_liftoff_ = liftoff_time(lifts);
  const Propulsion& curve = motion_.propulsion();
  if (lifts && !(t_liftoff_ < s_.time_limit_s)) {
    // Still waiting on the pad when the time is up.
    emit_cadence_before(s_.time_limit_s, nullptr, 0);
    if (observer_ && cadence_row_at_end_) {
      emit(s_.time_limit_s, {}, curve.segment_at(s_.time_limit_s), 0);
    }
    out_.status = FlightStatus::time_limit;
    out_.end_time_s = s_.time_limit_s;
    return false;
  }
  emit_cadence_before(t_liftoff_, nullptr, 0);
  cadence_row_at_end_ = false;
  if (!lifts) {
    out_.status = FlightStatus::no_liftoff;
    if (observer_) emit(t_liftoff_, {}, curve.segment_at(t_liftoff_), event_burnout);
    out_.end_time_s = t_liftoff_;
    return false;
  }
  out_.liftoff_time_s = t_liftoff_;
  t_ = t_liftoff_;
  segment_ = curve.segment_at(t_);
  unsigned marks = event_liftoff;
  if (!(motion_.rail_travel_m() > 0)) {
    // No rail to guide it: free from the start.
    phase_.kind = PhaseKind::free;
    out_.rail_exit_velocity_m_s = 0;
    marks |= event_rail_exit;
    out_.stability_margin_rail_exit_cal = margin_cal(t_, 0, motion_.rail_incidence_rad(y_));
    out_.min_stability_margin_cal = out_.stability_margin_rail_exit_cal;
  }
  happen(marks);
  if (air_start_m_ && *air_start_m_ <= 0) fire_air_start(marks);
  if (observer_) emit(t_, y_, segment_, marks);
  k1_ = motion_.slope(t_, y_, segment_, phase_);
  previous_g_ = motion_.tangential(y_, k1_);
  return true;
}

template <class M>
double Flight<M>::next_break() const {
  const Propulsion& propulsion = motion_.propulsion();
  double limit = s_.time_limit_s;
  if (segment_ < propulsion.last_segment()) {
    limit = std::min(limit, propulsion.segment_end_s(segment_));
  }
  if (ejection_moves_ && ejection_at_ && *ejection_at_ > t_) {
    limit = std::min(limit, *ejection_at_);
  }
  for (const std::optional<double>& due : due_s_) {
    if (due && *due > t_) limit = std::min(limit, *due);
  }
  return limit;
}

// One step tried; when accepted, the flight moves on to its end or to the
// event that cut it.
template <class M>
void Flight<M>::advance() {
  const double limit = next_break();
  const StepControl::Trial trial = control_.trial(t_, limit);
  if (plan_.find_optimum && !coasted_ && !past_apogee_ && !ejected_ && ejection_moves_ &&
      trial.to_limit && ejection_at_ && limit == *ejection_at_) {
    coast_to_apogee();
  }
  const StepResult<N> step = motion_.step(t_, y_, k1_, trial.h, segment_, phase_);
  // A state that is not finite never becomes finite again, and its error
  // estimate would make the control shrink the step for ever.
  if (!finite(step)) return end_with_error(non_finite_reason);
  if (control_.attempts() >= step_limit + static_cast<long>(motion_.propulsion().pieces().size())) {
    return end_with_error(stiff_reason);
  }
  if (step.error > 1) {
    control_.rejected(trial.h, step.error, step.error_order);
    return;
  }
  const double device_area_m2 = phase_.device_area_m2;
  accept(step, trial.h, trial.to_limit ? std::optional<double>(limit) : std::nullopt);
  control_.accepted(trial.h, step.error, step.error_order);
  if (!ended_ && phase_.device_area_m2 != device_area_m2 &&
      motion_.descends_stiffly(segment_, phase_)) {
    control_.restart(opening_step_share * motion_.drag_relaxation_time_s(t_, y_, segment_, phase_));
  }
}

// The climb without recovery from here, on a copy of the flight: the step
// that ends on the ejection is the first this flight flies otherwise, so the
// copy's apogee is the one of the flight without recovery, whatever the delay.
template <class M>
void Flight<M>::coast_to_apogee() {
  coasted_ = true;
  Flight coast(*this);
  coast.observer_ = nullptr;
  coast.plan_ =
      Plan{.end_at_apogee = true, .deploy = false, .find_optimum = false, .probe_times = {}};
  coast.ejection_at_.reset();
  while (!coast.ended_) coast.advance();
  coast_apogee_time_s_ = coast.out_.apogee_time_s;
}

template <class M>
void Flight<M>::note_angle_of_attack(const S& y) {
  if constexpr (turns) {
    if (phase_.kind != PhaseKind::free || past_apogee_) return;
    if (!(motion_.airspeed_m_s(y) > flight_thresholds::slow_off_rail_m_s)) return;
    const double alpha = std::fabs(motion_.angle_of_attack_rad(y)) * degrees_per_radian;
    if (!out_.max_angle_of_attack_deg || alpha > *out_.max_angle_of_attack_deg) {
      out_.max_angle_of_attack_deg = alpha;
    }
  }
}

// The delay study's speeds at the times within the step.
template <class M>
void Flight<M>::read_probes(const DenseStep<N>& dense, double t_end, const S& y_end) {
  while (next_probe_ < plan_.probe_times.size() && plan_.probe_times[next_probe_] <= t_end) {
    const double t = plan_.probe_times[next_probe_];
    probe_speeds_[next_probe_++] = speed(t == t_end ? y_end : dense.at((t - dense.t0) / dense.h));
  }
}

template <class M>
void Flight<M>::accept(const StepResult<N>& step, double step_h, std::optional<double> limit) {
  const DenseStep<N>& dense = step.dense;
  const StepEvents found = find_events(step, step_h);
  const bool cut = found.cut <= 1;

  // Rows and marks up to the cut (or the step's end).
  const double end_theta = cut ? found.cut : 1;
  const double t_end = cut ? dense.time(found.cut) : limit ? *limit : t_ + step_h;
  const S y_end = cut ? dense.at(found.cut) : step.y;
  unsigned marks = cut ? static_cast<unsigned>(found.cut_event) : 0u;
  for (int i = 0; i < found.count; ++i) {
    const Found& e = found.found[i];
    if (e.theta > end_theta) break;
    if (e.event == found.cut_event && e.theta == found.cut) continue;
    const double te = dense.time(e.theta);
    const S ye = dense.at(e.theta);
    note(e.event, te, ye);
    // Another event at the cut's own instant is marked on the cut's row.
    if (cut && e.theta == found.cut) {
      marks |= e.event;
      continue;
    }
    emit_cadence_before(te, &dense, segment_);
    if (observer_) emit(te, ye, segment_, e.event);
  }
  emit_cadence_before(t_end, &dense, segment_);
  if (!plan_.probe_times.empty()) read_probes(dense, t_end, y_end);

  // The motion's own maxima at the step's end.
  const double g_end = motion_.tangential(y_end, cut ? dense.slope(found.cut) : step.slope);
  if (!past_apogee_) ascent_speed_ = std::max(ascent_speed_, speed(y_end));
  note_angle_of_attack(y_end);
  out_.max_acceleration_m_s2 = std::max(out_.max_acceleration_m_s2, g_end);
  const bool climbing = phase_.kind != PhaseKind::descent;
  const double mach_end = climbing ? motion_.mach(y_end) : 0;
  if (climbing) out_.max_mach = std::max(out_.max_mach, mach_end);

  t_ = t_end;
  y_ = y_end;
  if (cut) {
    change_at_cut(found.cut_event, marks);
  } else if (limit) {
    change_at_break(marks);
  }
  if (!ended_) {
    // The step's last stage is the next one's first, unless the step was cut
    // short or ended on a break, where the motion may change.
    k1_ = cut || limit ? motion_.slope(t_, y_, segment_, phase_) : step.slope;
    const double g_start = motion_.tangential(y_, k1_);
    out_.max_acceleration_m_s2 = std::max(out_.max_acceleration_m_s2, g_start);
    if (!max_velocity_found_ && !past_apogee_ && g_end > 0 && g_start <= 0 && t_ > t_liftoff_ &&
        !ignition_pending()) {
      // The speed peaks where the thrust drops at once.
      max_velocity_found_ = true;
      out_.max_velocity_m_s = std::max(out_.max_velocity_m_s, speed(y_));
      marks |= event_max_velocity;
    }
    previous_g_ = g_start;
  } else {
    previous_g_ = g_end;
  }
  if (observer_ && (marks != 0 || cadence_row_at_end_)) emit(t_, y_, segment_, marks);
  cadence_row_at_end_ = false;
  if (climbing) note_margin(t_, mach_end);
  // The delay study ends once it has its speeds and its apogee.
  if (!plan_.probe_times.empty() && next_probe_ == plan_.probe_times.size() && past_apogee_) {
    ended_ = true;
  }
}

template <class M>
void Flight<M>::end_with_error(std::string_view reason) {
  ended_ = true;
  out_.status = FlightStatus::error;
  out_.error_reason = reason;
}

template <class M>
void Flight<M>::emit(double t, const S& y, int segment, unsigned events) {
  observer_->row(motion_.row(t, y, segment, phase_, events));
}

// The cadence's rows before t_end, on the step's continuous solution (or at
// rest on the pad without one); a cadence row falling on t_end itself is
// merged into the row there.
template <class M>
void Flight<M>::emit_cadence_before(double t_end, const DenseStep<N>* dense, int segment) {
  if (observer_ == nullptr || s_.interval_s <= 0) return;
  for (;;) {
    const double t = static_cast<double>(next_row_) * s_.interval_s;
    if (t > t_end) return;
    if (t == t_end) {
      cadence_row_at_end_ = true;
      ++next_row_;
      return;
    }
    const S y = dense ? dense->at((t - dense->t0) / dense->h) : motion_.initial_state();
    emit(t, y, dense ? segment : motion_.propulsion().segment_at(t), 0);
    ++next_row_;
  }
}

template class Flight<Motion>;
template class Flight<TurningMotion>;

}  // namespace volo::physical
