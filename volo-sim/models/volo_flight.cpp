// The summary and the rows of a flight, collected by one observer.
#include "volo-sim/models/volo_flight.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "console/run.h"
#include "sim/flight_group.h"
#include "volo-sim/output/number_format.h"

namespace volo::vsim {
namespace {

constexpr Single k9_8 = Single::from_bits(0x411CCCCD);
constexpr Single k5 = Single::from_bits(0x40A00000);
constexpr Single k0 = Single::from_bits(0x00000000);
constexpr Single k1 = Single::from_bits(0x3F800000);
constexpr Single k2 = Single::from_bits(0x40000000);
constexpr int coasting_steps = 1000;
constexpr int powered_steps = 1000;

// Finite binary32 values compared exactly, +0 and -0 equal.
bool greater(Single a, Single b) { return to_float(a) > to_float(b); }

// The binary32 value just below a finite one.
Single next_below(Single value) {
  const std::uint32_t bits = value.bits();
  if ((bits & 0x7FFFFFFFu) == 0) return Single::from_bits(0x80000001u);
  return Single::from_bits((bits & 0x80000000u) != 0 ? bits + 1 : bits - 1);
}

const ArithmeticOps& operations(ArithmeticKind kind) {
  const ArithmeticOps* coprocessor = coprocessor_arithmetic();
  return kind == ArithmeticKind::coprocessor && coprocessor != nullptr ? *coprocessor
                                                                       : software_arithmetic();
}

// `stored` is the nearest binary32 to a value that the table prints as
// `printed`: it is kept unless it reaches the next whole number above that,
// where the value itself lies below it, so the binary32 below it is the
// value rounded down. Both are compared by their floors, exactly: printed + 1
// in the intermediate format loses the 1 from 2^64 up.
Single below_next_whole(Single stored, Single printed, const ArithmeticOps& ops) {
  const Extended whole = ops.floor(ops.widen(stored.bits()));
  return ops.compare(whole, ops.widen(printed.bits())) == Comparison::greater ? next_below(stored)
                                                                              : stored;
}

// The delays are compared in the software arithmetic: the same on every
// machine, whichever arithmetic flew.
const ArithmeticOps& delay_ops() { return software_arithmetic(); }

// delay - ejection delay: how long after the apogee the delay ejects.
Extended lateness(Single delay, Single ejection) {
  return delay_ops().subtract(delay_ops().widen(delay.bits()), delay_ops().widen(ejection.bits()));
}

Extended distance(Single delay, Single ejection) {
  Extended d = lateness(delay, ejection);
  d.sign_exponent &= 0x7FFF;
  return d;
}

Comparison compare(const Extended& a, Single b) {
  return delay_ops().compare(a, delay_ops().widen(b.bits()));
}

// K floats in one vector, one a lane of the vector unit's flights (4 or 8).
template <int K>
struct LaneFloats;
template <>
struct LaneFloats<4> {
  typedef float type __attribute__((vector_size(16)));
};
template <>
struct LaneFloats<8> {
  typedef float type __attribute__((vector_size(32)));
};

// What the flight showed, step by step; with KeepsRows also its rows.
template <bool KeepsRows>
class FlightWatcher {
 public:
  // Without rows, every figure is dropped when the flight faults, so steps
  // shown after a fault do no harm and the flight tests for faults per row.
  static constexpr bool steps_after_fault_harmless = !KeepsRows;

  FlightWatcher(ArithmeticKind kind, int every, std::vector<FlightRow>* rows)
      : kind_(kind), every_(every), rows_(rows) {}

  void setup(const FlightParameters& parameters, const FlightState&) {
    mass_full_kg_ = parameters.mass_full;
  }

  // Kept as floats so that the comparisons of every step are plain
  // instructions: exact, without a branch for the maxima.
  [[gnu::always_inline]] void step(FlightPhase phase, int pass, const FlightParameters& parameters,
                                   const FlightState& state) {
    const float height = to_float(state.height);
    const bool higher = height > apogee_;
    apogee_ = higher ? height : apogee_;
    apogee_time_ = higher ? to_float(state.elapsed) : apogee_time_;
    max_velocity_ = std::max(max_velocity_, to_float(state.velocity));
    max_acceleration_ = std::max(max_acceleration_, to_float(state.acceleration));
    if (pass == powered_steps || pass == 1 || pass == coasting_steps) {
      if (phase == FlightPhase::powered && pass == 1) first_acceleration_ = state.acceleration;
      if (phase == FlightPhase::powered && pass == powered_steps) {
        burnout_time_ = state.elapsed;
        burnout_height_ = state.height;
        burnout_velocity_ = state.velocity;
      }
      if (phase == FlightPhase::coasting && pass == coasting_steps) coast_limit_ = true;
    }
    if (KeepsRows && !rows_ended_ && ++row_count_ == every_) {
      row_count_ = 0;
      add_row(parameters, state, false);
    }
  }

  // The steps of K flights at once, for flights flown side by side in the
  // vector unit's lanes: step's figures, each a vector of the K lanes'
  // values, updated by the same comparisons as step's, lane by lane, in a
  // few whole-vector operations. (A flight whose rows are kept takes its
  // steps one by one.)
  template <int K>
  requires(!KeepsRows) struct LaneSteps {
    using Floats = typename LaneFloats<K>::type;
    Floats apogee, apogee_time, max_velocity, max_acceleration;
    Floats first_acceleration, burnout_time, burnout_height, burnout_velocity;
    Floats coast_limit_pass;  // 1000 where the coasting reached its limit

    void take(int i, const FlightWatcher& w) {
      apogee[i] = w.apogee_;
      apogee_time[i] = w.apogee_time_;
      max_velocity[i] = w.max_velocity_;
      max_acceleration[i] = w.max_acceleration_;
      first_acceleration[i] = to_float(w.first_acceleration_);
      burnout_time[i] = to_float(w.burnout_time_);
      burnout_height[i] = to_float(w.burnout_height_);
      burnout_velocity[i] = to_float(w.burnout_velocity_);
      coast_limit_pass[i] = w.coast_limit_ ? static_cast<float>(coasting_steps) : 0.0f;
    }
    void give(int i, FlightWatcher& w) const {
      w.apogee_ = apogee[i];
      w.apogee_time_ = apogee_time[i];
      w.max_velocity_ = max_velocity[i];
      w.max_acceleration_ = max_acceleration[i];
      w.first_acceleration_ = from_float(first_acceleration[i]);
      w.burnout_time_ = from_float(burnout_time[i]);
      w.burnout_height_ = from_float(burnout_height[i]);
      w.burnout_velocity_ = from_float(burnout_velocity[i]);
      w.coast_limit_ = coast_limit_pass[i] == coasting_steps;
    }
    // The passes are whole numbers, exact as floats. std::max(m, x) is
    // x > m ? x : m.
    void step(FlightPhase phase, const LaneStates<K>& s) {
      Floats height, elapsed, velocity, acceleration, pass;
      std::memcpy(&height, s.height.data(), sizeof height);
      std::memcpy(&elapsed, s.elapsed.data(), sizeof elapsed);
      std::memcpy(&velocity, s.velocity.data(), sizeof velocity);
      std::memcpy(&acceleration, s.acceleration.data(), sizeof acceleration);
      std::memcpy(&pass, s.step_counter.data(), sizeof pass);
      const auto higher = height > apogee;
      apogee = higher ? height : apogee;
      apogee_time = higher ? elapsed : apogee_time;
      max_velocity = velocity > max_velocity ? velocity : max_velocity;
      max_acceleration = acceleration > max_acceleration ? acceleration : max_acceleration;
      if (phase == FlightPhase::powered) {
        first_acceleration = pass == 1.0f ? acceleration : first_acceleration;
        const auto burnout = pass == static_cast<float>(powered_steps);
        burnout_time = burnout ? elapsed : burnout_time;
        burnout_height = burnout ? height : burnout_height;
        burnout_velocity = burnout ? velocity : burnout_velocity;
      } else {
        coast_limit_pass = pass == static_cast<float>(coasting_steps) ? pass : coast_limit_pass;
      }
    }
  };

  // The final step: the one whose velocity ended the coasting, or the last
  // of the coasting steps again.
  void final_row(const FlightParameters& parameters, const FlightState& state) {
    const float height = to_float(state.height);
    if (height > apogee_) {
      apogee_ = height;
      apogee_time_ = to_float(state.elapsed);
    }
    max_velocity_ = std::max(max_velocity_, to_float(state.velocity));
    max_acceleration_ = std::max(max_acceleration_, to_float(state.acceleration));
    end_height_ = state.height;
    end_time_ = state.elapsed;
    if (KeepsRows && !rows_ended_) add_row(parameters, state, true);
  }

  void sum_up(const Quantities& quantities, const FlightOutcome& outcome, VoloSummary& s) const {
    const FlightParameters& entered = quantities.entered;
    s.warn_empty_above_full = greater(entered.mass_empty, entered.mass_full);
    s.warn_nonpositive_burn = !greater(entered.burn_time, k0);
    s.warn_negative_quantity = false;
    for (Single q : {entered.mass_full, entered.mass_empty, entered.thrust, entered.diameter,
                     entered.drag_factor}) {
      s.warn_negative_quantity = s.warn_negative_quantity || greater(k0, q);
    }
    if (outcome.error_number != 0) {
      s.status = VoloStatus::error;
      s.error_number = outcome.error_number;
      s.error_text = flight_error_text(outcome.error_number);
      return;
    }
    s.burnout_time_s = burnout_time_;
    s.burnout_height_m = burnout_height_;
    s.burnout_velocity_m_s = burnout_velocity_;
    s.max_velocity_m_s = from_float(max_velocity_);
    s.max_acceleration_m_s2 = from_float(max_acceleration_);
    s.end_height_m = end_height_;
    s.end_time_s = end_time_;

    const ArithmeticOps& ops = operations(kind_);
    // thrust / (full mass in kilograms × 9.8): the first step's acceleration
    // before gravity, in g. The flight ran, so the full mass is not 0.
    const Extended weight = ops.multiply(ops.widen(mass_full_kg_.bits()), ops.widen(k9_8.bits()));
    const StoreResult ratio = ops.store(ops.divide(ops.widen(entered.thrust.bits()), weight));
    s.liftoff_thrust_to_weight = Single::from_bits(ratio.overflow ? 0x7F7FFFFFu : ratio.bits);
    s.warn_low_thrust_to_weight = greater(k5, s.liftoff_thrust_to_weight);

    if (!greater(first_acceleration_, k0)) {
      s.end = VoloEnd::no_liftoff;
    } else if (coast_limit_) {
      s.end = VoloEnd::coast_limit;
    } else {
      s.end = VoloEnd::apogee;
      const Single apogee_time = from_float(apogee_time_);
      s.apogee_m = from_float(apogee_);
      s.apogee_time_s = apogee_time;
      const Single ejection =
          Single::from_bits(ops.store(ops.subtract(ops.widen(apogee_time.bits()),
                                                   ops.widen(entered.burn_time.bits())))
                                .bits);
      s.ejection_delay_s = ejection;
      s.recommended_delay_s = recommended_delay(quantities, ejection);
      if (s.recommended_delay_s) {
        s.warn_delay_far =
            compare(distance(*s.recommended_delay_s, ejection), k2) == Comparison::greater;
      }
    }
    const bool invalid =
        s.warn_nonpositive_burn || s.warn_negative_quantity || s.warn_empty_above_full;
    s.status = invalid                         ? VoloStatus::invalid
               : s.end == VoloEnd::no_liftoff  ? VoloStatus::no_liftoff
               : s.end == VoloEnd::coast_limit ? VoloStatus::coast_limit
                                               : VoloStatus::ok;
  }

 private:
  // Out of line: the step that calls it stays small.
  [[gnu::noinline]] void add_row(const FlightParameters& parameters, const FlightState& state,
                                 bool final) {
    const TableRowValues values = table_row_values(parameters, state, kind_);
    FlightRow row{values.stored, values.printed, values.overflow_column, final};
    const ArithmeticOps& ops = operations(kind_);
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      row.values[i] = below_next_whole(row.values[i], row.printed[i], ops);
    }
    rows_->push_back(row);
    if (values.overflow_column != 0) rows_ended_ = true;
  }

  ArithmeticKind kind_;
  int every_;
  std::vector<FlightRow>* rows_;
  bool rows_ended_ = false;
  int row_count_ = 0;

  Single mass_full_kg_;
  bool coast_limit_ = false;
  Single first_acceleration_;
  // The first step's values are above these.
  float apogee_ = -std::numeric_limits<float>::infinity();
  float apogee_time_ = 0;
  float max_velocity_ = -std::numeric_limits<float>::infinity();
  float max_acceleration_ = -std::numeric_limits<float>::infinity();
  Single burnout_time_;
  Single burnout_height_;
  Single burnout_velocity_;
  Single end_height_;
  Single end_time_;
};

}  // namespace

std::string_view flight_error_text(int error_number) {
  switch (error_number) {
    case errors::overflow:
      return "Overflow";
    case errors::division_by_zero:
      return "Division by zero";
    default:
      return "Unexpected error";
  }
}

std::string_view volo_status_name(VoloStatus status) {
  switch (status) {
    case VoloStatus::ok:
      return "ok";
    case VoloStatus::no_liftoff:
      return "no_liftoff";
    case VoloStatus::coast_limit:
      return "coast_limit";
    case VoloStatus::invalid:
      return "invalid";
    case VoloStatus::error:
      return "error";
  }
  return "error";
}

std::optional<Single> recommended_delay(const Quantities& quantities, Single ejection) {
  if (quantities.plugged) return std::nullopt;
  const bool other_than_zero =
      std::any_of(quantities.delays_s.begin(), quantities.delays_s.end(),
                  [](Single d) { return greater(d, k0) || greater(k0, d); });
  std::optional<Single> best;
  bool best_late = false;
  Extended best_distance;
  for (Single delay : quantities.delays_s) {
    if (other_than_zero && !greater(delay, k0) && !greater(k0, delay)) continue;
    const bool late = compare(lateness(delay, ejection), k1) == Comparison::greater;
    const Extended d = distance(delay, ejection);
    bool better = !best;
    if (!better && late != best_late) better = !late;
    if (!better && late == best_late) {
      const Comparison c = delay_ops().compare(d, best_distance);
      better = c == Comparison::less || (c == Comparison::equal && greater(*best, delay));
    }
    if (better) {
      best = delay;
      best_late = late;
      best_distance = d;
    }
  }
  return best;
}

FlightRecord fly(const Quantities& quantities, ArithmeticKind kind, int every) {
  FlightRecord record;
  if (every > 0) {
    FlightWatcher<true> watcher(kind, every, &record.rows);
    record.outcome = simulate_flight(quantities.entered, kind, watcher);
    watcher.sum_up(quantities, record.outcome, record.summary);
  } else {
    FlightWatcher<false> watcher(kind, 0, nullptr);
    record.outcome = simulate_flight(quantities.entered, kind, watcher);
    watcher.sum_up(quantities, record.outcome, record.summary);
  }
  return record;
}

VoloSummary summarize_flight(const Quantities& quantities, ArithmeticKind kind) {
  FlightWatcher<false> watcher(kind, 0, nullptr);
  const FlightOutcome outcome = simulate_flight(quantities.entered, kind, watcher);
  VoloSummary summary;
  watcher.sum_up(quantities, outcome, summary);
  return summary;
}

void summarize_flights(std::span<const Quantities> quantities, ArithmeticKind kind,
                       std::span<VoloSummary> summaries) {
  std::vector<FlightParameters> entered;
  entered.reserve(quantities.size());
  std::vector<FlightWatcher<false>> watchers;
  watchers.reserve(quantities.size());
  for (const Quantities& q : quantities) {
    entered.push_back(q.entered);
    watchers.emplace_back(kind, 0, nullptr);
  }
  std::vector<FlightOutcome> outcomes(quantities.size());
  simulate_flights(std::span<const FlightParameters>(entered), kind, std::span(watchers),
                   std::span(outcomes));
  for (std::size_t i = 0; i < quantities.size(); ++i) {
    summaries[i] = VoloSummary{};
    watchers[i].sum_up(quantities[i], outcomes[i], summaries[i]);
  }
}

}  // namespace volo::vsim
