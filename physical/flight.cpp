#include "physical/flight.h"

#include <algorithm>
#include <cmath>

#include "physical/flight_run.h"

namespace volo::physical {
namespace {

constexpr const char* event_texts[] = {"liftoff", "rail_exit", "burnout",      "max_velocity",
                                       "apogee",  "ejection",  "main_opening", "landing"};
constexpr const char* warning_texts[] = {
    "slow_off_rail",     "transonic",   "fast_ejection", "hard_landing", "low_thrust_to_weight",
    "main_above_apogee", "no_ejection", "late_ejection", "hard_opening", "main_at_ejection"};

// Below about 15 m/s off the rail the fins have too little air over them to
// keep the rocket pointing into the wind: the usual rule for a safe launch.
constexpr double slow_off_rail_m_s = 15;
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

}  // namespace

void Flight::finish() {
  if (plan_.find_optimum) {
    const std::optional<double> apogee_time = coasted_ ? coast_apogee_time_s_ : out_.apogee_time_s;
    if (apogee_time) out_.optimum_delay_s = *apogee_time - motion_.burn_time_s();
  }
  // The device opened last descends with all those open before it.
  const DeviceOpening* last = nullptr;
  for (const DeviceOpening& d : out_.devices) {
    if (d.time_s && (!last || *d.time_s >= *last->time_s)) last = &d;
  }
  if (last) out_.descent_rate_m_s = last->descent_rate_m_s;
  out_.warnings = warnings();
}

unsigned Flight::warnings() const {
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
  return w;
}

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
    case FlightStatus::error:
      return "error";
  }
  return "ok";
}

std::optional<std::string_view> setup_fault(const FlightSetup& s) {
  for (double v : {s.full_mass_kg, s.empty_mass_kg, s.diameter_m, s.rail_m, s.angle_deg,
                   s.site.altitude_m, s.wind_m_s, s.wind_exponent, s.interval_s, s.time_limit_s}) {
    if (!std::isfinite(v)) return "a value of the setup is not a finite number";
  }
  if (!(s.full_mass_kg > 0)) return "the full mass is not above 0";
  if (!(s.empty_mass_kg > 0)) return "the empty mass is not above 0";
  if (s.empty_mass_kg > s.full_mass_kg) {
    return "the empty mass is above the full mass (more propellant than the rocket weighs)";
  }
  for (const CurvePoint& p : s.thrust.points()) {
    if (!std::isfinite(p.time_s) || !std::isfinite(p.thrust_n)) {
      return "a point of the thrust curve is not a finite number";
    }
  }
  return std::nullopt;
}

const DeviceOpening* find_opening(const FlightSummary& summary, Deploy deploy) {
  for (const DeviceOpening& d : summary.devices) {
    if (d.deploy == deploy) return &d;
  }
  return nullptr;
}

namespace {

// The flight without recovery, flown once: the speed at each listed delay's
// ejection and the coast to its apogee.
struct DelayStudy {
  std::optional<DelayChoice> choice;
  std::optional<double> optimum_delay_s;
};

DelayStudy study_delays(const FlightSetup& setup) {
  Plan plan;
  plan.deploy = false;
  for (double d : setup.listed_delays_s) plan.probe_times.push_back(setup.thrust.burn_time_s() + d);
  std::sort(plan.probe_times.begin(), plan.probe_times.end());
  FlightSetup ballistic = setup;
  ballistic.delay_s.reset();
  ballistic.interval_s = 0;
  Flight flight(ballistic, plan, nullptr);
  DelayStudy study;
  study.optimum_delay_s = flight.run().optimum_delay_s;
  std::optional<DelayChoice>& best = study.choice;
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
  return study;
}

}  // namespace

std::optional<DelayChoice> recommend_delay(const FlightSetup& setup) {
  if (setup.listed_delays_s.empty() || setup_fault(setup)) return std::nullopt;
  return study_delays(setup).choice;
}

FlightSummary fly(const FlightSetup& setup, FlightObserver* observer) {
  if (const std::optional<std::string_view> fault = setup_fault(setup)) {
    FlightSummary refused;
    refused.status = FlightStatus::error;
    refused.error_reason = *fault;
    return refused;
  }
  const bool studied = !setup.listed_delays_s.empty();
  const DelayStudy study = studied ? study_delays(setup) : DelayStudy{};
  const FlightSetup* flown = &setup;
  FlightSetup with_delay;
  if (study.choice && !setup.delay_s) {
    with_delay = setup;
    with_delay.delay_s = study.choice->delay_s;
    flown = &with_delay;
  }
  Plan plan;
  plan.end_at_apogee = flown->to_apogee;
  plan.find_optimum = !studied;
  Flight flight(*flown, plan, observer);
  FlightSummary out = flight.run();
  if (studied) out.optimum_delay_s = study.optimum_delay_s;
  if (study.choice) {
    out.recommended_delay_s = study.choice->delay_s;
    out.recommended_ejection_velocity_m_s = study.choice->ejection_velocity_m_s;
  }
  return out;
}

}  // namespace volo::physical
