// The flight's statements, written once for every arithmetic, and the way
// they are run: in stretches on a fast arithmetic, and again on one that
// tells where a fault arose when a stretch faulted.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <optional>

#include "sim/flight_arithmetic.h"
#include "sim/flight_model.h"

namespace volo {

// Where the statements begin: at the set-up, or at the head of the loop of a
// phase with the state that the loop left.
enum class FlightStage { set_up, powered, coasting };

// What runs the statements on the binary32 type Num sees the flight at each
// point where something could become visible:
//   on_set_up(p, s)             after the set-up (it prints the header)
//   on_pass_start(phase, p, s)  at the head of each pass
//   on_pass_done(phase, p, s)   after each complete pass, at the row test
//   on_row(phase, p, s)         a row after every 100th pass
//   on_final_row(p, s)          the final row
// A hook that gives false stops the flight.
template <class Sink, class Num>
concept FlightSink = requires(Sink& sink, FlightPhase phase, BasicFlightParameters<Num>& p,
                              BasicFlightState<Num>& s) {
  { sink.on_set_up(p, s) } -> std::same_as<bool>;
  { sink.on_pass_start(phase, p, s) } -> std::same_as<void>;
  { sink.on_pass_done(phase, p, s) } -> std::same_as<bool>;
  { sink.on_row(phase, p, s) } -> std::same_as<bool>;
  { sink.on_final_row(p, s) } -> std::same_as<bool>;
};

// The statements of the flight on Num; false when a hook of the sink stopped
// the flight. (Inlined wherever clang compiles a call, so that in the vector
// lanes' block functions the unit's operations are inlined too:
// flight_vector_group.h.)
template <class Num, FlightSink<Num> Sink>
#if defined(__clang__)
[[gnu::always_inline]]
#endif
bool fly(FlightStage from, BasicFlightParameters<Num>& p, BasicFlightState<Num>& s, Sink& sink) {
  static constexpr Num k6_908 = Num::from_bits(0x40DD0E57);  // one unit above the nearest to 6.908
  static constexpr Num k1000000 = Num::from_bits(0x49742400);
  static constexpr Num k1000 = Num::from_bits(0x447A0000);
  static constexpr Num k0 = Num::from_bits(0x00000000);
  static constexpr Num k1 = Num::from_bits(0x3F800000);
  static constexpr Num kMinus9_8 = Num::from_bits(0xC11CCCCD);
  static constexpr Num k0_645 = Num::from_bits(0x3F251EB8);
  static constexpr Num k9_8 = Num::from_bits(0x411CCCCD);
  static constexpr Num k100 = Num::from_bits(0x42C80000);
  static constexpr Num k20 = Num::from_bits(0x41A00000);

  if (from == FlightStage::set_up) {
    s.area_factor = ((p.diameter * p.diameter) * k6_908) / k1000000;
    p.mass_full = p.mass_full / k1000;
    p.mass_empty = p.mass_empty / k1000;
    s.mass_spent = k0;
    s.drag = k0;
    s.velocity_previous = k0;
    s.velocity = k0;
    s.height = k0;
    s.height_previous = k0;
    s.elapsed = k0;
    s.row_counter = k0;
    s.time_step = p.burn_time / k1000;
    s.mass_step = (p.mass_full - p.mass_empty) / k1000;
    if (!sink.on_set_up(p, s)) return false;
    s.step_counter = k1;
    from = FlightStage::powered;
  }

  if (from == FlightStage::powered) {
    // Exactly 1000 steps, the mass falling linearly.
    while (!(s.step_counter > k1000)) {
      sink.on_pass_start(FlightPhase::powered, p, s);
      s.row_counter = s.row_counter + k1;
      s.acceleration = ((p.thrust - s.drag) / (p.mass_full - s.mass_spent)) + kMinus9_8;
      s.mass_spent = s.mass_spent + s.mass_step;
      s.velocity = (s.acceleration * s.time_step) + s.velocity_previous;
      s.velocity_previous = s.velocity;
      s.height = (s.velocity * s.time_step) + s.height_previous;
      s.height_previous = s.height;
      s.drag = ((((k0_645 * s.velocity) * s.velocity) * p.drag_factor) * s.area_factor) / k9_8;
      s.elapsed = s.elapsed + s.time_step;
      if (!sink.on_pass_done(FlightPhase::powered, p, s)) return false;
      if (numbers_equal(s.row_counter, k100)) {
        if (!sink.on_row(FlightPhase::powered, p, s)) return false;
        s.row_counter = k0;
      }
      s.step_counter = s.step_counter + k1;
    }

    // Coasting set-up.
    p.burn_time = k20;
    s.time_step = p.burn_time / k1000;
    s.step_counter = k1;
  }

  // Until the velocity is no longer positive, at most 1000 steps of 20 ms at
  // the empty mass.
  while (!(s.step_counter > k1000)) {
    sink.on_pass_start(FlightPhase::coasting, p, s);
    s.row_counter = s.row_counter + k1;
    s.acceleration = ((k0 - s.drag) / p.mass_empty) + kMinus9_8;
    s.velocity = (s.acceleration * s.time_step) + s.velocity_previous;
    s.velocity_previous = s.velocity;
    s.height = (s.velocity * s.time_step) + s.height_previous;
    s.height_previous = s.height;
    if (!(s.velocity > k0)) break;
    s.drag = ((((k0_645 * s.velocity) * s.velocity) * p.drag_factor) * s.area_factor) / k9_8;
    s.elapsed = s.elapsed + s.time_step;
    if (!sink.on_pass_done(FlightPhase::coasting, p, s)) return false;
    if (numbers_equal(s.row_counter, k100)) {
      if (!sink.on_row(FlightPhase::coasting, p, s)) return false;
      s.row_counter = k0;
    }
    s.step_counter = s.step_counter + k1;
  }

  // Final row, in every case.
  return sink.on_final_row(p, s);
}

// The five values of a table row before their floor, in the order of the
// table's columns: elapsed x 1000, (mass_full - mass_spent) x 1000,
// acceleration, velocity x 3.6, height; on Num's intermediate format, as the
// row's statements compute them. None of them can fault: products and
// differences of binary32 values lie far inside the double-extended range.
template <class Num>
[[gnu::always_inline]] inline auto table_columns(const BasicFlightParameters<Num>& p,
                                                 const BasicFlightState<Num>& s) {
  using Wide = decltype(p.burn_time * p.burn_time);
  static constexpr Num k1000 = Num::from_bits(0x447A0000);
  static constexpr Num k3_6 = Num::from_bits(0x40666666);
  return std::array<Wide, 5>{s.elapsed * k1000, (p.mass_full - s.mass_spent) * k1000,
                             Wide(s.acceleration), s.velocity * k3_6, Wide(s.height)};
}

// False when no column of the row can overflow, which is what nearly every
// row shows; true when the row's values have to tell.
bool row_may_overflow(const FlightParameters& parameters, const FlightState& state);

// The records of one arithmetic seen as those of another: the same bits.
template <class To, class From>
To same_records(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  return std::bit_cast<To>(from);
}

// The whole number that a counter holds (step_counter, row_counter).
inline int counter_value(std::uint32_t bits) {
  return static_cast<int>(std::bit_cast<float>(bits));
}

// A number type whose arithmetic notes faults rather than raising them.
template <class Num>
concept NotesFaults = requires {
  { Num::backend::faulted() } -> std::same_as<bool>;
};

// Whether Num's arithmetic notes faults rather than raising them, and if so
// whether one was noted.
template <class Num>
bool noted_fault() {
  if constexpr (NotesFaults<Num>) {
    return Num::backend::faulted();
  } else {
    return false;
  }
}

// What the flight makes visible, on the program's records: the program's
// table, or what an observer is shown.
//   show_set_up(p, s)         the header
//   show_step(phase, p, s)    a complete pass; only where sees_steps says so
//   show_row(phase, p, s)     a row after every 100th pass
//   show_final_row(p, s)      the final row
// A false stops the flight.
template <class E>
concept FlightEffects = requires(E& e, FlightPhase phase, const FlightParameters& p,
                                 const FlightState& s) {
  { E::sees_steps } -> std::convertible_to<bool>;
  { e.show_set_up(p, s) } -> std::same_as<bool>;
  { e.show_row(phase, p, s) } -> std::same_as<bool>;
  { e.show_final_row(p, s) } -> std::same_as<bool>;
}
&&(!E::sees_steps ||
   requires(E & e, FlightPhase phase, const FlightParameters& p, const FlightState& s) {
     { e.show_step(phase, p, s) } -> std::same_as<bool>;
   });

// Effects (or an observer) that declare whether the steps they are shown
// after a fault do no harm.
template <class E>
concept DeclaresHarmlessSteps = requires {
  { E::steps_after_fault_harmless } -> std::convertible_to<bool>;
};

// Whether the fast flight asks for a fault after every pass shown to a step
// observer. It does, so that no pass after a fault is shown, unless the
// effects declare `steps_after_fault_harmless`: what they make of steps is
// thrown away when the flight faults, so a fault is asked for only where
// something else becomes visible (a row, the final row).
template <FlightEffects Effects>
constexpr bool checks_each_step() {
  if constexpr (!Effects::sees_steps) {
    return false;
  } else if constexpr (DeclaresHarmlessSteps<Effects>) {
    return !Effects::steps_after_fault_harmless;
  } else {
    return true;
  }
}

// Where a stretch run stopped on a fault.
struct FaultPoint {
  bool found = false;
  FlightPhase phase = FlightPhase::powered;
  int pass = 0;
};

// Runs the statements on Num, each hook going straight to the effects; a
// fault that Num's arithmetic notes stops the flight at the first hook after
// it (every pass ends at one).
template <class Num, FlightEffects Effects>
struct DirectSink {
  Effects& effects;
  FaultPoint fault;
  int steps_to_skip = 0;  // already shown by a run before this one

  using P = BasicFlightParameters<Num>;
  using S = BasicFlightState<Num>;

  bool stop_if_faulted(FlightPhase phase, int pass) {
    if (!noted_fault<Num>()) return false;
    fault = {true, phase, pass};
    return true;
  }
  bool on_set_up(P& p, S& s) {
    if (stop_if_faulted(FlightPhase::powered, 0)) return false;
    return effects.show_set_up(same_records<FlightParameters>(p), same_records<FlightState>(s));
  }
  void on_pass_start(FlightPhase, P&, S&) {}
  bool on_pass_done(FlightPhase phase, P& p, S& s) {
    if (stop_if_faulted(phase, counter_value(s.step_counter.bits()))) return false;
    if constexpr (Effects::sees_steps) {
      if (steps_to_skip > 0) {
        --steps_to_skip;
        return true;
      }
      return effects.show_step(phase, same_records<FlightParameters>(p),
                               same_records<FlightState>(s));
    }
    return true;
  }
  bool on_row(FlightPhase phase, P& p, S& s) {
    if (stop_if_faulted(phase, counter_value(s.step_counter.bits()))) return false;
    return effects.show_row(phase, same_records<FlightParameters>(p), same_records<FlightState>(s));
  }
  bool on_final_row(P& p, S& s) {
    const int pass = counter_value(s.step_counter.bits());
    if (stop_if_faulted(FlightPhase::coasting, pass < 1000 ? pass : 1000)) return false;
    return effects.show_final_row(same_records<FlightParameters>(p), same_records<FlightState>(s));
  }
};

// The point to run again from: the stage and the records at its start, and
// the passes after it already shown to a step observer.
template <class P, class S>
struct BasicCheckpoint {
  FlightStage stage = FlightStage::set_up;
  P parameters;
  S state;
  int steps_shown = 0;
};

using Checkpoint = BasicCheckpoint<FlightParameters, FlightState>;

// The point after the last header or row, on records P and S: saved at the
// head of the first pass after one, with the passes shown to a step observer
// since then counted, so that a run again from it shows none of them twice.
template <class P, class S>
struct SavedPoint {
  BasicCheckpoint<P, S> point;
  bool row_since_saved = false;

  void header_or_row_shown() { row_since_saved = true; }
  // Whether the head of this pass is the point to save.
  bool due() const { return row_since_saved; }
  void save(FlightPhase phase, const P& p, const S& s) {
    point.stage = phase == FlightPhase::powered ? FlightStage::powered : FlightStage::coasting;
    point.parameters = p;
    point.state = s;
    point.steps_shown = 0;
    row_since_saved = false;
  }
  void step_shown() { ++point.steps_shown; }
};

// Runs the statements on the fast Num without a test per operation. Before
// anything becomes visible it asks the arithmetic whether a fault was noted;
// if so it stops, and the saved point is the one from which the stretch can
// be run again.
template <class Num, FlightEffects Effects>
struct StretchSink {
  Effects& effects;
  SavedPoint<FlightParameters, FlightState> saved;
  bool faulted = false;
  int steps_to_skip = 0;  // passes after the saved point already shown by a run before this one

  using P = BasicFlightParameters<Num>;
  using S = BasicFlightState<Num>;

  bool stop_if_faulted(const P& p, const S& s) {
    faulted = Num::backend::faulted_after(p, s);
    return faulted;
  }
  bool on_set_up(P& p, S& s) {
    if (stop_if_faulted(p, s)) return false;
    saved.header_or_row_shown();
    return effects.show_set_up(same_records<FlightParameters>(p), same_records<FlightState>(s));
  }
  void on_pass_start(FlightPhase phase, P& p, S& s) {
    if (saved.due())
      saved.save(phase, same_records<FlightParameters>(p), same_records<FlightState>(s));
  }
  bool on_pass_done(FlightPhase phase, P& p, S& s) {
    if constexpr (Effects::sees_steps) {
      if constexpr (checks_each_step<Effects>()) {
        if (stop_if_faulted(p, s)) return false;
      }
      if (steps_to_skip > 0) {
        --steps_to_skip;
        return true;
      }
      saved.step_shown();
      return effects.show_step(phase, same_records<FlightParameters>(p),
                               same_records<FlightState>(s));
    }
    return true;
  }
  bool on_row(FlightPhase phase, P& p, S& s) {
    if (stop_if_faulted(p, s)) return false;
    saved.header_or_row_shown();
    return effects.show_row(phase, same_records<FlightParameters>(p), same_records<FlightState>(s));
  }
  bool on_final_row(P& p, S& s) {
    if (stop_if_faulted(p, s)) return false;
    return effects.show_final_row(same_records<FlightParameters>(p), same_records<FlightState>(s));
  }
};

// The flight on the fast arithmetic of Fast. Without a fault, `p` and `s`
// come back as the flight left them and the result is empty; after one, the
// result is the point from which to run the faulted stretch again on an
// arithmetic that tells where the fault arose.
template <class Fast, FlightEffects Effects>
std::optional<Checkpoint> fly_fast(FlightParameters& p, FlightState& s, Effects& effects) {
  StretchSink<Fast, Effects> stretches{effects, {{FlightStage::set_up, p, s}}};
  auto fast_p = same_records<BasicFlightParameters<Fast>>(p);
  auto fast_s = same_records<BasicFlightState<Fast>>(s);
  Fast::backend::clear();
  fly(FlightStage::set_up, fast_p, fast_s, stretches);
  if (stretches.faulted) return stretches.saved.point;
  p = same_records<FlightParameters>(fast_p);
  s = same_records<FlightState>(fast_s);
  return std::nullopt;
}

// The same from a point of the flight (its stage, its records, the passes
// after it already shown to a step observer), for a flight begun elsewhere.
// The result is as for fly_fast.
template <class Fast, FlightEffects Effects>
std::optional<Checkpoint> fly_fast_from(const Checkpoint& point, Effects& effects) {
  StretchSink<Fast, Effects> stretches{effects, {point}};
  stretches.steps_to_skip = point.steps_shown;
  auto fast_p = same_records<BasicFlightParameters<Fast>>(point.parameters);
  auto fast_s = same_records<BasicFlightState<Fast>>(point.state);
  Fast::backend::clear();
  fly(point.stage, fast_p, fast_s, stretches);
  if (stretches.faulted) return stretches.saved.point;
  return std::nullopt;
}

}  // namespace volo
