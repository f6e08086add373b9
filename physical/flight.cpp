#include "physical/flight.h"

#include <algorithm>
#include <cmath>

#include "physical/constants.h"
#include "physical/elementary.h"

namespace volo::physical {
namespace {

using State = Vector<4>;  // downrange, height, horizontal and vertical velocity
enum : std::size_t { X = 0, Z = 1, VX = 2, VZ = 3 };

enum class Mode { rail, free, chute, main };

constexpr double event_time_tolerance_s = 1e-9;
constexpr double wind_reference_height_m = 10;
constexpr double wind_profile_top_m = 1000;

constexpr const char* event_texts[] = {"liftoff", "rail_exit", "burnout",      "max_velocity",
                                       "apogee",  "ejection",  "main_opening", "landing"};
constexpr const char* warning_texts[] = {"slow_off_rail", "transonic", "fast_ejection",
                                         "hard_landing", "low_thrust_to_weight"};

template <std::size_t N>
std::string joined(unsigned bits, const char* const (&names)[N]) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if ((bits & (1u << i)) == 0) continue;
    if (!text.empty()) text += ';';
    text += names[i];
  }
  return text;
}

double area_of(double diameter_m) { return pi * diameter_m * diameter_m / 4; }

double speed(const State& y) { return std::sqrt(y[VX] * y[VX] + y[VZ] * y[VZ]); }

// Illinois regula falsi on theta in [0, 1] for g changing sign from g(0) to
// g(1): the first theta past the crossing, to event_time_tolerance_s.
template <class G>
double crossing(G&& g, double g0, double g1, double step_s) {
  double a = 0, b = 1, ga = g0, gb = g1;
  int side = 0;
  for (int i = 0; i < 200 && (b - a) * step_s > event_time_tolerance_s; ++i) {
    double c = (a * gb - b * ga) / (gb - ga);
    if (!(c > a && c < b)) c = 0.5 * (a + b);
    const double gc = g(c);
    if ((gc > 0) == (g0 > 0)) {
      a = c;
      ga = gc;
      if (side == -1) gb *= 0.5;
      side = -1;
    } else {
      b = c;
      gb = gc;
      if (side == 1) ga *= 0.5;
      side = 1;
    }
  }
  return b;
}

// What the forces are at one instant, for the derivative and for a row.
struct Forces {
  State slope;
  double thrust_n;
  double drag_n;
  double mach;
  double density_kg_m3;
  double mass_kg;
};

struct Plan {
  bool end_at_apogee = false;       // no recovery device
  bool deploy = true;               // ejection opens the parachute
  std::vector<double> probe_times;  // rising: speeds wanted there (delay study)
};

class Flight {
 public:
  Flight(const FlightSetup& setup, Plan plan, FlightObserver* observer)
      : s_(setup),
        plan_(std::move(plan)),
        observer_(observer),
        curve_(setup.thrust),
        atmosphere_(setup.site),
        sin_(sin_degrees(setup.angle_deg)),
        cos_(cos_degrees(setup.angle_deg)),
        area_(area_of(setup.diameter_m)),
        chute_area_(setup.chute ? setup.chute->cd * area_of(setup.chute->diameter_m) : 0),
        main_area_(setup.main ? setup.main->cd * area_of(setup.main->diameter_m) : 0),
        wind_top_(setup.wind_m_s *
                  pow_fixed(wind_profile_top_m / wind_reference_height_m, setup.wind_exponent)),
        propellant_kg_(setup.full_mass_kg - setup.empty_mass_kg),
        burnout_s_(curve_.burn_time_s()),
        total_impulse_(curve_.total_impulse_ns()) {
    probe_speeds_.assign(plan_.probe_times.size(), std::nullopt);
  }

  FlightSummary run();
  const std::vector<std::optional<double>>& probe_speeds() const { return probe_speeds_; }

 private:
  double mass(int segment, double t) const {
    if (total_impulse_ <= 0) return s_.full_mass_kg;
    return s_.full_mass_kg - propellant_kg_ * (curve_.impulse_ns(segment, t) / total_impulse_);
  }
  double wind(double z) const {
    if (s_.wind_m_s == 0 || z <= 0) return 0;
    if (z >= wind_profile_top_m) return wind_top_;
    if (s_.wind_exponent == 0) return s_.wind_m_s;
    return s_.wind_m_s * pow_fixed(z / wind_reference_height_m, s_.wind_exponent);
  }
  Forces forces(double t, const State& y, int segment, Mode mode, bool with_mach = true) const;
  double mach(const State& y) const {
    double sound;
    atmosphere_.density(y[Z], &sound);
    const double rx = y[VX] - wind(y[Z]);
    return std::sqrt(rx * rx + y[VZ] * y[VZ]) / sound;
  }
  double tangential(const State& y, const State& slope) const {
    const double v = speed(y);
    if (v == 0) return slope[VX] * sin_ + slope[VZ] * cos_;
    return (y[VX] * slope[VX] + y[VZ] * slope[VZ]) / v;
  }
  double liftoff_time(bool& lifts) const;
  void emit(double t, const State& y, int segment, Mode mode, unsigned events);
  void emit_cadence_before(double t_end, const DenseStep<4>* dense, int segment, Mode mode,
                           unsigned& events_at_end_time);
  void finish(FlightSummary& out) const;

  const FlightSetup& s_;
  Plan plan_;
  FlightObserver* observer_;
  const ThrustCurve& curve_;
  Atmosphere atmosphere_;
  double sin_, cos_;
  double area_, chute_area_, main_area_;
  double wind_top_;
  double propellant_kg_;
  double burnout_s_;
  double total_impulse_;
  long next_row_ = 0;
  std::vector<std::optional<double>> probe_speeds_;
};

Forces Flight::forces(double t, const State& y, int segment, Mode mode, bool with_mach) const {
  Forces f;
  f.thrust_n = curve_.thrust_n(segment, t);
  f.mass_kg = mass(segment, t);
  // The speed of sound only where the drag needs the Mach number.
  double sound = 0;
  f.density_kg_m3 = atmosphere_.density(y[Z], with_mach ? &sound : nullptr);
  const double rx = y[VX] - wind(y[Z]);
  const double rz = y[VZ];
  const double airspeed = std::sqrt(rx * rx + rz * rz);
  f.mach = with_mach ? airspeed / sound : 0;
  double drag_area = 0;
  switch (mode) {
    case Mode::rail:
    case Mode::free:
      drag_area = s_.drag.at(f.mach) * area_;
      break;
    case Mode::chute:
      drag_area = chute_area_;
      break;
    case Mode::main:
      drag_area = chute_area_ + main_area_;
      break;
  }
  const double k = 0.5 * f.density_kg_m3 * drag_area * airspeed;  // drag per unit airspeed
  f.drag_n = k * airspeed;
  const double drag_x = -k * rx;
  const double drag_z = -k * rz;
  f.slope[X] = y[VX];
  f.slope[Z] = y[VZ];
  const double inverse_mass = 1 / f.mass_kg;
  if (mode == Mode::rail) {
    // Along the rail only; the rail takes the rest. Resting on the pad's stop,
    // the rocket does not slide below it.
    double along = (f.thrust_n + (drag_x * sin_ + drag_z * cos_)) * inverse_mass -
                   standard_gravity_m_s2 * cos_;
    const double travelled = y[X] * sin_ + y[Z] * cos_;
    const double moving = y[VX] * sin_ + y[VZ] * cos_;
    if (along < 0 && travelled <= 0 && moving <= 0) along = 0;
    f.slope[VX] = along * sin_;
    f.slope[VZ] = along * cos_;
  } else {
    double dx = sin_, dz = cos_;  // the thrust's direction: into the relative wind
    if (airspeed > 0) {
      dx = rx / airspeed;
      dz = rz / airspeed;
    }
    f.slope[VX] = (f.thrust_n * dx + drag_x) * inverse_mass;
    f.slope[VZ] = (f.thrust_n * dz + drag_z) * inverse_mass - standard_gravity_m_s2;
  }
  return f;
}

// The first time the thrust exceeds the weight along the rail; within a
// segment by bisection, the thrust and the mass being known functions of time.
double Flight::liftoff_time(bool& lifts) const {
  const auto excess = [&](int segment, double t) {
    return curve_.thrust_n(segment, t) - mass(segment, t) * standard_gravity_m_s2 * cos_;
  };
  lifts = true;
  if (excess(0, 0) > 0) return 0;
  const int last = static_cast<int>(curve_.points().size()) - 1;
  for (int segment = 0; segment < last; ++segment) {
    double a = curve_.points()[segment].time_s;
    double b = curve_.segment_end_s(segment);
    if (!(excess(segment, b) > 0)) continue;
    for (int i = 0; i < 200 && b - a > event_time_tolerance_s; ++i) {
      const double c = 0.5 * (a + b);
      if (c <= a || c >= b) break;
      (excess(segment, c) > 0 ? b : a) = c;
    }
    return b;
  }
  lifts = false;
  return burnout_s_;
}

void Flight::emit(double t, const State& y, int segment, Mode mode, unsigned events) {
  const Forces f = forces(t, y, segment, mode);
  observer_->row({t, y[Z], y[X], y[VZ], y[VX], tangential(y, f.slope), f.mass_kg * 1000, f.thrust_n,
                  f.drag_n, f.mach, f.density_kg_m3, events});
}

// The cadence's rows before t_end, on the step's continuous solution (or at
// rest on the pad without one); a cadence row falling on t_end itself is
// merged into the row there.
void Flight::emit_cadence_before(double t_end, const DenseStep<4>* dense, int segment, Mode mode,
                                 unsigned& row_at_end) {
  if (observer_ == nullptr || s_.interval_s <= 0) return;
  for (;;) {
    const double t = static_cast<double>(next_row_) * s_.interval_s;
    if (t > t_end) return;
    if (t == t_end) {
      row_at_end |= 1u << 31;
      ++next_row_;
      return;
    }
    const State y = dense ? dense->at((t - dense->t0) / dense->h) : State{};
    emit(t, y, dense ? segment : curve_.segment_at(t), mode, 0);
    ++next_row_;
  }
}

FlightSummary Flight::run() {
  FlightSummary out;
  const double full_weight = s_.full_mass_kg * standard_gravity_m_s2;
  out.burnout_time_s = burnout_s_;
  out.liftoff_thrust_to_weight =
      burnout_s_ > 0 && full_weight > 0 ? total_impulse_ / burnout_s_ / full_weight : 0;
  bool lifts = false;
  const double t_liftoff = liftoff_time(lifts);
  Mode mode = Mode::rail;
  unsigned row_flags = 0;
  emit_cadence_before(t_liftoff, nullptr, 0, mode, row_flags);
  if (!lifts) {
    out.status = FlightStatus::no_liftoff;
    if (observer_) emit(t_liftoff, {}, curve_.segment_at(t_liftoff), mode, event_burnout);
    out.end_time_s = t_liftoff;
    finish(out);
    return out;
  }
  out.liftoff_time_s = t_liftoff;

  double t = t_liftoff;
  State y{};
  int segment = curve_.segment_at(t);
  if (observer_) emit(t, y, segment, mode, event_liftoff);
  row_flags = 0;

  std::vector<double> breaks = plan_.probe_times;
  const bool timed_ejection = s_.delay_s.has_value();
  const double ejection_at = timed_ejection ? burnout_s_ + *s_.delay_s : 0;
  if (timed_ejection) breaks.push_back(ejection_at);
  breaks.push_back(s_.time_limit_s);
  std::sort(breaks.begin(), breaks.end());

  const bool curve_mach = !s_.drag.is_constant();
  const auto slope_at = [&](double time, const State& state) {
    return forces(time, state, segment, mode, curve_mach).slope;
  };
  State k1 = slope_at(t, y);
  double h = 1e-3;
  double previous_g = tangential(y, k1);  // d|v|/dt at the end of the last step
  bool burnt_out = false, past_apogee = false, max_velocity_found = false;
  bool ejected = false, ended = false;
  double ascent_speed = 0;
  std::size_t next_probe = 0;

  const auto eject = [&](double time, const State& state) {
    ejected = true;
    out.ejection_time_s = time;
    out.ejection_altitude_m = state[Z];
    out.ejection_velocity_m_s = speed(state);
    if (plan_.deploy && s_.chute) mode = Mode::chute;
  };

  while (!ended) {
    // The step ends no later than the next point of the curve or planned time.
    double limit = s_.time_limit_s;
    if (segment + 1 < static_cast<int>(curve_.points().size())) {
      limit = std::min(limit, curve_.segment_end_s(segment));
    }
    for (double b : breaks) {
      if (b > t) {
        limit = std::min(limit, b);
        break;
      }
    }
    const bool to_limit = t + h >= limit;
    const double step_h = to_limit ? limit - t : h;
    const StepResult<4> step = dormand_prince_step<4>(slope_at, t, y, k1, step_h, s_.tolerance);
    const double factor =
        step.error == 0 ? 5 : std::min(5.0, std::max(0.2, 0.9 * pow_fixed(step.error, -0.2)));
    if (step.error > 1) {
      h = step_h * factor;
      continue;
    }
    const DenseStep<4>& dense = step.dense;
    const double t1 = to_limit ? limit : t + step_h;

    // Events inside the step: the earliest that changes the motion cuts the
    // step there; those before it are marked where they fall.
    struct Found {
      double theta;
      unsigned event;
    };
    Found found[6];
    int found_count = 0;
    double cut = 2;  // theta of the event that changes the motion, if any
    unsigned cut_event = 0;
    const auto add = [&](double theta, unsigned event, bool changes_motion) {
      found[found_count++] = {theta, event};
      if (changes_motion && theta < cut) {
        cut = theta;
        cut_event = event;
      }
    };
    if (mode == Mode::rail) {
      const auto along = [&](double th) {
        const State p = dense.at(th);
        return p[X] * sin_ + p[Z] * cos_ - s_.rail_m;
      };
      const double a0 = along(0);
      const double a1 = step.y[X] * sin_ + step.y[Z] * cos_ - s_.rail_m;
      if (a0 < 0 && a1 >= 0) add(crossing(along, a0, a1, step_h), event_rail_exit, true);
    }
    if (!max_velocity_found && !past_apogee) {
      const double g1 = tangential(step.y, step.slope);
      if (previous_g > 0 && g1 <= 0) {
        const auto g = [&](double th) { return tangential(dense.at(th), dense.slope(th)); };
        add(crossing(g, previous_g, g1, step_h), event_max_velocity, false);
      }
    }
    if (!past_apogee && y[VZ] > 0 && step.y[VZ] <= 0) {
      const auto vz = [&](double th) { return dense.at(th)[VZ]; };
      const bool changes = plan_.end_at_apogee || (!s_.delay_s && plan_.deploy && !ejected);
      add(crossing(vz, y[VZ], step.y[VZ], step_h), event_apogee, changes);
    }
    if (mode == Mode::chute && s_.main && past_apogee && y[Z] > s_.main_altitude_m &&
        step.y[Z] <= s_.main_altitude_m) {
      const auto above = [&](double th) { return dense.at(th)[Z] - s_.main_altitude_m; };
      add(crossing(above, y[Z] - s_.main_altitude_m, step.y[Z] - s_.main_altitude_m, step_h),
          event_main_opening, true);
    }
    if (y[Z] > 0 && step.y[Z] <= 0) {
      const auto z = [&](double th) { return dense.at(th)[Z]; };
      add(crossing(z, y[Z], step.y[Z], step_h), event_landing, true);
    }
    for (int i = 1; i < found_count; ++i) {  // in time order
      for (int j = i; j > 0 && found[j].theta < found[j - 1].theta; --j) {
        std::swap(found[j], found[j - 1]);
      }
    }

    // Rows and marks up to the cut (or the step's end).
    const double end_theta = cut <= 1 ? cut : 1;
    const double t_end = cut <= 1 ? dense.time(cut) : t1;
    const State y_end = cut <= 1 ? dense.at(cut) : step.y;
    unsigned at_end = cut <= 1 ? cut_event : 0;
    for (int i = 0; i < found_count; ++i) {
      const Found& e = found[i];
      if (e.theta > end_theta) break;
      if (e.event == cut_event && e.theta == cut) continue;
      const double te = dense.time(e.theta);
      const State ye = dense.at(e.theta);
      if (e.event == event_apogee) {
        past_apogee = true;
        out.apogee_m = ye[Z];
        out.apogee_time_s = te;
      } else if (e.event == event_max_velocity) {
        max_velocity_found = true;
        out.max_velocity_m_s = std::max(out.max_velocity_m_s, speed(ye));
        out.max_mach = std::max(out.max_mach, mach(ye));
      }
      emit_cadence_before(te, &dense, segment, mode, row_flags);
      if (observer_) emit(te, ye, segment, mode, e.event);
    }
    emit_cadence_before(t_end, &dense, segment, mode, row_flags);

    // The motion's own maxima at the step's end.
    const double g_end = tangential(y_end, cut <= 1 ? dense.slope(cut) : step.slope);
    if (!past_apogee) ascent_speed = std::max(ascent_speed, speed(y_end));
    out.max_acceleration_m_s2 = std::max(out.max_acceleration_m_s2, g_end);
    if (mode == Mode::rail || mode == Mode::free)
      out.max_mach = std::max(out.max_mach, mach(y_end));

    t = t_end;
    y = y_end;
    if (cut <= 1) {
      switch (cut_event) {
        case event_rail_exit:
          mode = Mode::free;
          out.rail_exit_velocity_m_s = speed(y);
          break;
        case event_apogee:
          past_apogee = true;
          out.apogee_m = y[Z];
          out.apogee_time_s = t;
          if (plan_.end_at_apogee) {
            ended = true;
          } else {
            eject(t, y);
            at_end |= event_ejection;
          }
          break;
        case event_main_opening:
          mode = Mode::main;
          out.main_opening_time_s = t;
          break;
        case event_landing:
          ended = true;
          y[Z] = 0;
          out.landing_time_s = t;
          out.landing_distance_m = y[X];
          out.descent_rate_m_s = -y_end[VZ];
          break;
      }
    } else if (to_limit) {
      // On a point of the curve or a planned time: what happens there.
      segment = curve_.segment_at(t);
      if (!burnt_out && t >= burnout_s_) {
        burnt_out = true;
        at_end |= event_burnout;
        out.burnout_height_m = y[Z];
        out.burnout_velocity_m_s = speed(y);
      }
      if (timed_ejection && !ejected && t == ejection_at) {
        eject(t, y);
        at_end |= event_ejection;
      }
      while (next_probe < plan_.probe_times.size() && plan_.probe_times[next_probe] <= t) {
        probe_speeds_[next_probe++] = speed(y);
      }
      if (!plan_.probe_times.empty() && next_probe == plan_.probe_times.size()) ended = true;
      if (t >= s_.time_limit_s) {
        ended = true;
        out.status = FlightStatus::time_limit;
      }
    }
    if (!ended) {
      k1 = slope_at(t, y);
      const double g_start = tangential(y, k1);
      out.max_acceleration_m_s2 = std::max(out.max_acceleration_m_s2, g_start);
      if (!max_velocity_found && !past_apogee && g_end > 0 && g_start <= 0 && t > t_liftoff) {
        // The speed peaks where the thrust drops at once.
        max_velocity_found = true;
        out.max_velocity_m_s = std::max(out.max_velocity_m_s, speed(y));
        at_end |= event_max_velocity;
      }
      previous_g = g_start;
    } else {
      previous_g = g_end;
    }
    if (observer_ && (at_end != 0 || (row_flags & (1u << 31)) != 0))
      emit(t, y, segment, mode, at_end);
    row_flags = 0;
    // A step cut short keeps the size it had been given.
    h = step_h < h ? std::max(h, step_h * factor) : step_h * factor;
  }
  out.max_velocity_m_s = std::max(out.max_velocity_m_s, ascent_speed);
  out.end_time_s = t;
  out.end_height_m = y[Z];
  finish(out);
  return out;
}

void Flight::finish(FlightSummary& out) const {
  if (out.apogee_time_s) out.optimum_delay_s = *out.apogee_time_s - burnout_s_;
  unsigned w = 0;
  if (out.rail_exit_velocity_m_s && *out.rail_exit_velocity_m_s < 15) w |= warning_slow_off_rail;
  if (out.max_mach > 0.8 && s_.drag.is_constant()) w |= warning_transonic;
  if (out.ejection_velocity_m_s && *out.ejection_velocity_m_s > 20) w |= warning_fast_ejection;
  if (out.descent_rate_m_s && *out.descent_rate_m_s > 7) w |= warning_hard_landing;
  if (out.liftoff_thrust_to_weight < 5) w |= warning_low_thrust_to_weight;
  out.warnings = w;
}

}  // namespace

std::string event_names(unsigned events) { return joined(events, event_texts); }
std::string warning_names(unsigned warnings) { return joined(warnings, warning_texts); }

const char* status_name(FlightStatus status) {
  switch (status) {
    case FlightStatus::ok:
      return "ok";
    case FlightStatus::no_liftoff:
      return "no_liftoff";
    case FlightStatus::time_limit:
      return "time_limit";
  }
  return "ok";
}

std::optional<DelayChoice> recommend_delay(const FlightSetup& setup) {
  if (setup.listed_delays_s.empty()) return std::nullopt;
  Plan plan;
  plan.deploy = false;
  for (double d : setup.listed_delays_s) plan.probe_times.push_back(setup.thrust.burn_time_s() + d);
  std::sort(plan.probe_times.begin(), plan.probe_times.end());
  FlightSetup ballistic = setup;
  ballistic.delay_s.reset();
  ballistic.interval_s = 0;
  Flight flight(ballistic, plan, nullptr);
  flight.run();
  std::optional<DelayChoice> best;
  for (double d : setup.listed_delays_s) {
    const double at = setup.thrust.burn_time_s() + d;
    const auto it = std::lower_bound(plan.probe_times.begin(), plan.probe_times.end(), at);
    const std::optional<double>& v = flight.probe_speeds()[it - plan.probe_times.begin()];
    if (!v) continue;
    if (!best || *v < best->ejection_velocity_m_s ||
        (*v == best->ejection_velocity_m_s && d < best->delay_s)) {
      best = DelayChoice{d, *v};
    }
  }
  return best;
}

FlightSummary fly(const FlightSetup& setup, FlightObserver* observer) {
  std::optional<DelayChoice> choice = recommend_delay(setup);
  const FlightSetup* flown = &setup;
  FlightSetup with_delay;
  if (choice && !setup.delay_s) {
    with_delay = setup;
    with_delay.delay_s = choice->delay_s;
    flown = &with_delay;
  }
  Plan plan;
  plan.end_at_apogee = !flown->chute;
  Flight flight(*flown, plan, observer);
  FlightSummary out = flight.run();
  if (choice) {
    out.recommended_delay_s = choice->delay_s;
    out.recommended_ejection_velocity_m_s = choice->ejection_velocity_m_s;
  }
  return out;
}

}  // namespace volo::physical
