/*
 * Checks a set-up, chooses its model of motion, and hands it to Flight<M>, which does the flying;
 * the code here prepares the set-up and plan and completes the summary. fly() refuses a faulty
 * set-up before anything else. When delays are listed, it then flies a copy without recovery to
 * compare them, and the real flight takes the chosen delay unless the set-up has its own. The text
 * tables turn the summary's bit masks into names.
 */
#include "physical/flight.h"

#include <algorithm>
#include <cmath>

#include "physical/flight_run.h"
#include "physical/turning.h"

namespace volo::physical {
namespace {

// Indexed by bit number: entry i names bit 1 << i, so inserting a name in the middle renames the
// bits after it.
constexpr const char* event_texts[] = {"liftoff",  "rail_exit",  "burnout",      "max_velocity",
                                       "apogee",   "ejection",   "main_opening", "landing",
                                       "ignition", "separation", "deployment"};
constexpr const char* warning_texts[] = {"slow_off_rail",
                                         "transonic",
                                         "fast_ejection",
                                         "hard_landing",
                                         "low_thrust_to_weight",
                                         "main_above_apogee",
                                         "no_ejection",
                                         "late_ejection",
                                         "hard_opening",
                                         "main_at_ejection",
                                         "weathercocking",
                                         "high_angle_of_attack",
                                         "unstable",
                                         "marginal_stability"};

// Names come out in table order, whatever order things happened in: bits 5 (1 and 4) with the
// event table gives "liftoff;burnout". No bits give an empty string, and bits at N or above are
// dropped.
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

// Returns the first fault met, or nothing when the set-up can be flown.
std::optional<std::string_view> setup_fault(const FlightSetup& s) {
  for (double v : {s.diameter_m, s.rail_m, s.angle_deg, s.site.altitude_m, s.wind_m_s,
                   s.wind_exponent, s.interval_s, s.time_limit_s}) {
    if (!std::isfinite(v)) return "a value of the setup is not a finite number";
  }
  for (const RecoveryDevice& d : s.recovery) {
    // The finite test is needed besides the sign test: NaN < 0 is false, so a NaN delay would pass
    // the second alone.
    if (!std::isfinite(d.delay_s) || d.delay_s < 0) {
      return "a recovery device's delay is negative or not a finite number";
    }
  }
  // With a vehicle, vehicle_fault has the last word: the set-up's own masses and thrust curve are
  // not checked.
  if (s.vehicle) {
    if (const std::optional<const char*> fault = vehicle_fault(*s.vehicle)) return *fault;
    return std::nullopt;
  }
  if (!std::isfinite(s.full_mass_kg) || !std::isfinite(s.empty_mass_kg)) {
    return "a value of the setup is not a finite number";
  }
  if (!(s.full_mass_kg > 0)) return "the full mass is not above 0";
  if (!(s.empty_mass_kg > 0)) return "the empty mass is not above 0";
  // Equal masses pass, as does a thrust curve without points.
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

bool turns(const FlightSetup& setup) {
  if (!setup.vehicle) return setup.airframe != nullptr;
  // Without this the loop would run zero times and a vehicle with no stages would count as
  // turning.
  if (setup.vehicle->stages.empty()) return false;
  for (const VehicleStage& stage : setup.vehicle->stages) {
    // One stage without turning data makes the whole vehicle fly as a point mass.
    if (!stage.turning) return false;
  }
  return true;
}

// The first match, or null. The pointer leads into the summary's own list, so the summary must
// outlive it.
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
  // Empty when no listed delay got a speed.
  std::optional<DelayChoice> choice;
  std::optional<double> optimum_delay_s;
};

// The flight of a set-up: the turning rocket's when it has an airframe (and
// is no vehicle of stages, which flies as the point mass for now), else the
// point mass's.
template <class Run>
auto with_motion(const FlightSetup& setup, Run&& run) {
  // Both calls must return the same type, since the return type is deduced from both.
  if (turns(setup)) return run.template operator()<TurningMotion>();
  return run.template operator()<Motion>();
}

// The burnout a delay counts from.
double burnout_s(const FlightSetup& setup) {
  if (setup.vehicle) return Propulsion(setup.vehicle).burnout_s();
  return setup.thrust.burn_time_s();
}

template <class M>
DelayStudy study_delays_of(const FlightSetup& setup) {
  Plan plan;
  plan.deploy = false;
  const double burnout = burnout_s(setup);
  for (double d : setup.listed_delays_s) plan.probe_times.push_back(burnout + d);
  // Sorted for the binary search below: a burnout at 2 s with delays 5 and 3 gives probe times 5
  // and 7.
  std::sort(plan.probe_times.begin(), plan.probe_times.end());
  FlightSetup ballistic = setup;
  ballistic.delay_s.reset();
  ballistic.interval_s = 0;
  Flight<M> flight(ballistic, plan, nullptr);
  DelayStudy study;
  study.optimum_delay_s = flight.run().optimum_delay_s;
  std::optional<DelayChoice>& best = study.choice;
  for (double d : setup.listed_delays_s) {
    // The same sum as above gives the same bits, so the search lands on this delay's own time; its
    // index there is also the index of its speed.
    const double at = burnout + d;
    const auto it = std::lower_bound(plan.probe_times.begin(), plan.probe_times.end(), at);
    const std::optional<double>& v = flight.probe_speeds()[it - plan.probe_times.begin()];
    if (!v) continue;
    // The slowest ejection wins, and the shorter delay on a tie, whatever the list's order: delays
    // 3, 7, 5 at 12, 4, 4 m/s choose 7, then 5.
    if (!best || *v < best->ejection_velocity_m_s ||
        (*v == best->ejection_velocity_m_s && d < best->delay_s)) {
      best = DelayChoice{d, *v};
    }
  }
  return study;
}

DelayStudy study_delays(const FlightSetup& setup) {
  return with_motion(setup, [&]<class M>() { return study_delays_of<M>(setup); });
}

}  // namespace

std::optional<DelayChoice> recommend_delay(const FlightSetup& setup) {
  // The set-up is checked here too, since this path does not go through fly().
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
  // Declared outside the branch because flown may point to it until the flight is over.
  FlightSetup with_delay;
  if (study.choice && !setup.delay_s) {
    with_delay = setup;
    with_delay.delay_s = study.choice->delay_s;
    flown = &with_delay;
  }
  Plan plan;
  plan.end_at_apogee = flown->to_apogee;
  // The study has already found the optimum delay, so the real flight looks for it only when there
  // was no study.
  plan.find_optimum = !studied;
  FlightSummary out = with_motion(
      *flown, [&]<class M>() { return Flight<M>(*flown, plan, observer).run(); });
  if (studied) out.optimum_delay_s = study.optimum_delay_s;
  // Reported even when the set-up's own delay was the one flown.
  if (study.choice) {
    out.recommended_delay_s = study.choice->delay_s;
    out.recommended_ejection_velocity_m_s = study.choice->ejection_velocity_m_s;
  }
  return out;
}

}  // namespace volo::physical
