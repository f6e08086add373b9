// The flight's events: those found within a step, where a function of the
// motion falls through zero, and those at planned times, on which steps end.
#include "physical/event_finding.h"
#include "physical/flight_run.h"
#include "physical/recovery.h"

namespace volo::physical {

// What each event found within a step tests, when it is looked for, and
// whether it changes the motion (then the step is cut there and
// change_at_cut makes the change). In the order events at the same instant
// are taken.
const Flight::CrossingEvent Flight::crossing_events[] = {
    // The rocket has gone a rail's length along the rail: it flies free.
    {event_rail_exit, [](const Flight& f) { return f.phase_.kind == PhaseKind::rail; },
     [](const Flight& f, const State& y, const State&) {
       return f.motion_.along_rail_m(y) - f.s_.rail_m;
     },
     true, false, [](const Flight&, const State&) { return true; }},
    // The speed stops growing: noted only.
    {event_max_velocity, [](const Flight& f) { return !f.max_velocity_found_ && !f.past_apogee_; },
     [](const Flight& f, const State& y, const State& slope) {
       return f.motion_.tangential(y, slope);
     },
     false, false, [](const Flight&, const State&) { return false; }},
    // The climb ends: the flight ends there when it is flown to the apogee;
    // it ejects there when no delay is set; a device by altitude opens there
    // when the rocket, ejected on the way up, is already below its altitude.
    {event_apogee, [](const Flight& f) { return !f.past_apogee_; },
     [](const Flight&, const State& y, const State&) { return y[VZ]; }, false, false,
     [](const Flight& f, const State& y) {
       return f.plan_.end_at_apogee || f.ejects_at_apogee() ||
              (f.ejected_ && f.opens_by_altitude_at(y[Z]));
     }},
    // Down to the next device's altitude, after the ejection: it opens.
    {event_main_opening,
     [](const Flight& f) {
       return f.ejected_ && f.plan_.deploy && f.past_apogee_ && f.next_altitude_ >= 0;
     },
     [](const Flight& f, const State& y, const State&) {
       return y[Z] - f.s_.recovery[static_cast<std::size_t>(f.next_altitude_)].altitude_m;
     },
     false, false, [](const Flight&, const State&) { return true; }},
    // The ground: the flight ends. Also from the ground itself, for a rocket
    // without a rail that cannot climb from the lift-off.
    {event_landing, [](const Flight&) { return true; },
     [](const Flight&, const State& y, const State&) { return y[Z]; }, false, true,
     [](const Flight&, const State&) { return true; }},
};

// The events within the step, in time order, and the earliest that changes
// the motion: the first found of those at the same instant.
Flight::StepEvents Flight::find_events(const StepResult<4>& step, double step_h) const {
  StepEvents out;
  const DenseStep<4>& dense = step.dense;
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
void Flight::note(Event event, double t, const State& y) {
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
void Flight::change_at_cut(Event event, unsigned& marks) {
  switch (event) {
    case event_rail_exit:
      phase_.kind = PhaseKind::free;
      out_.rail_exit_velocity_m_s = speed(y_);
      break;
    case event_apogee:
      note(event, t_, y_);
      if (plan_.end_at_apogee) {
        ended_ = true;
      } else if (ejects_at_apogee()) {
        eject(t_, y_, marks);
      } else {
        open_by_altitude(t_, y_, marks);
      }
      break;
    case event_main_opening:
      open_device(static_cast<std::size_t>(next_altitude_), t_, y_);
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

void Flight::land(unsigned& marks) {
  ended_ = true;
  marks |= event_landing;
  out_.landing_time_s = t_;
  out_.landing_distance_m = y_[X];
  out_.landing_velocity_m_s = speed(y_);
  landing_descent_m_s_ = -y_[VZ];
  y_[Z] = 0;
}

// On a point of the curve or a planned time: what happens there.
void Flight::change_at_break(unsigned& marks) {
  segment_ = motion_.curve().segment_at(t_);
  if (!burnt_out_ && t_ >= motion_.burn_time_s()) {
    burnt_out_ = true;
    marks |= event_burnout;
    out_.burnout_height_m = y_[Z];
    out_.burnout_velocity_m_s = speed(y_);
  }
  if (ejection_at_ && !ejected_ && t_ >= *ejection_at_) eject(t_, y_, marks);
  if (t_ >= s_.time_limit_s) {
    ended_ = true;
    out_.status = FlightStatus::time_limit;
  }
}

// Without a delay the charge fires at the apogee, when there is a device for
// it to open.
bool Flight::ejects_at_apogee() const {
  return !s_.delay_s && plan_.deploy && !ejected_ && find_device(s_.recovery, Deploy::ejection);
}

// The ejection opens the devices it deploys, and, past the apogee, those by
// altitude that the rocket is already below.
void Flight::eject(double t, const State& y, unsigned& marks) {
  ejected_ = true;
  marks |= event_ejection;
  out_.ejection_time_s = t;
  out_.ejection_altitude_m = y[Z];
  out_.ejection_velocity_m_s = speed(y);
  if (!plan_.deploy) return;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    if (s_.recovery[i].deploy == Deploy::ejection) open_device(i, t, y);
  }
  if (past_apogee_) open_by_altitude(t, y, marks);
}

// Whether a device by altitude, not open yet, would open at this height.
bool Flight::opens_by_altitude_at(double height_m) const {
  if (!plan_.deploy) return false;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    const RecoveryDevice& d = s_.recovery[i];
    if (d.deploy == Deploy::altitude && !opened_[i] && d.altitude_m >= height_m) return true;
  }
  return false;
}

void Flight::open_by_altitude(double t, const State& y, unsigned& marks) {
  if (!opens_by_altitude_at(y[Z])) return;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    const RecoveryDevice& d = s_.recovery[i];
    if (d.deploy == Deploy::altitude && !opened_[i] && d.altitude_m >= y[Z]) open_device(i, t, y);
  }
  marks |= event_main_opening;
}

void Flight::open_device(std::size_t index, double t, const State& y) {
  const RecoveryDevice& device = s_.recovery[index];
  opened_[index] = true;
  phase_.kind = PhaseKind::descent;
  const double area = drag_area_m2(device.parachute);
  phase_.device_area_m2 = phase_.device_area_m2 + area;
  next_altitude_ = find_next_altitude_device();
  DeviceOpening& o = out_.devices[index];
  const double airspeed = motion_.airspeed_m_s(y);
  o.time_s = t;
  o.altitude_m = y[Z];
  o.velocity_m_s = airspeed;
  o.load_n = 0.5 * motion_.density_kg_m3(y[Z]) * airspeed * airspeed * area;
  if (phase_.device_area_m2 > 0) {
    o.descent_rate_m_s = steady_descent_rate_m_s(s_.empty_mass_kg, motion_.ground_density_kg_m3(),
                                                 phase_.device_area_m2);
  }
}

// The unopened device to open by altitude next (the highest), or -1.
int Flight::find_next_altitude_device() const {
  int next = -1;
  for (std::size_t i = 0; i < s_.recovery.size(); ++i) {
    const RecoveryDevice& d = s_.recovery[i];
    if (d.deploy != Deploy::altitude || opened_[i]) continue;
    if (next < 0 || d.altitude_m > s_.recovery[static_cast<std::size_t>(next)].altitude_m) {
      next = static_cast<int>(i);
    }
  }
  return next;
}

}  // namespace volo::physical
