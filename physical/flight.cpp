#include "physical/flight.h"

#include <algorithm>
#include <cmath>

#include "physical/flight_run.h"

namespace volo::physical {
namespace {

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

}  // namespace

void Flight::finish() {
  if (out_.apogee_time_s) out_.optimum_delay_s = *out_.apogee_time_s - motion_.burn_time_s();
  unsigned w = 0;
  if (out_.rail_exit_velocity_m_s && *out_.rail_exit_velocity_m_s < 15) w |= warning_slow_off_rail;
  if (out_.max_mach > 0.8 && !motion_.drag_depends_on_mach()) w |= warning_transonic;
  if (out_.ejection_velocity_m_s && *out_.ejection_velocity_m_s > 20) w |= warning_fast_ejection;
  if (out_.descent_rate_m_s && *out_.descent_rate_m_s > 7) w |= warning_hard_landing;
  if (out_.liftoff_thrust_to_weight < 5) w |= warning_low_thrust_to_weight;
  out_.warnings = w;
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

std::optional<DelayChoice> recommend_delay(const FlightSetup& setup) {
  if (setup.listed_delays_s.empty() || setup_fault(setup)) return std::nullopt;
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
  if (const std::optional<std::string_view> fault = setup_fault(setup)) {
    FlightSummary refused;
    refused.status = FlightStatus::error;
    refused.error_reason = *fault;
    return refused;
  }
  std::optional<DelayChoice> choice = recommend_delay(setup);
  const FlightSetup* flown = &setup;
  FlightSetup with_delay;
  if (choice && !setup.delay_s) {
    with_delay = setup;
    with_delay.delay_s = choice->delay_s;
    flown = &with_delay;
  }
  Plan plan;
  plan.end_at_apogee = flown->recovery.empty();
  Flight flight(*flown, plan, observer);
  FlightSummary out = flight.run();
  if (choice) {
    out.recommended_delay_s = choice->delay_s;
    out.recommended_ejection_velocity_m_s = choice->ejection_velocity_m_s;
  }
  return out;
}

}  // namespace volo::physical
