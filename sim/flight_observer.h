// The flight without the console: run on any thread, watched step by step by
// an observer, a run-time error coming back as a result instead of ending the
// process. A second program drives the flight through this; the program's own
// run keeps printing its table through the console operations.
//
// The statements are those of the program's own flight (flight_statements.h),
// run in stretches on the fast arithmetic of the kind asked for.
#pragma once

#include <array>
#include <concepts>

#include "console/arithmetic.h"
#include "sim/flight_model.h"
#include "sim/flight_statements.h"

namespace volo {

// The five values of a table row, from the current parameters and state, in
// the order of the table's columns: elapsed x 1000, (mass_full - mass_spent)
// x 1000, acceleration, velocity x 3.6, height.
//   stored:  each column's intermediate rounded to binary32 (to nearest), as an
//            assignment would store it;
//   printed: the floor of the unrounded intermediate stored as binary32, the
//            number the table prints.
// overflow_column is 0 when all five fit, else the first column (1 to 5)
// whose store overflows: the program prints the columns before it, then ends
// with error 6.
struct TableRowValues {
  std::array<Single, 5> stored;
  std::array<Single, 5> printed;
  int overflow_column = 0;
};

TableRowValues table_row_values(const FlightParameters& parameters, const FlightState& state,
                                ArithmeticKind kind);

// How a flight ended. error_number 0: it ran to its final row. Otherwise the
// run-time error that the program would report (6 or 11), raised in `phase`
// at pass `pass` (0: the set-up, before the first pass), or while the values
// of a row of the table were formed (`in_row`; pass is then the pass after
// which that row follows, and for the final row `final_row` is set).
struct FlightOutcome {
  int error_number = 0;
  FlightPhase phase = FlightPhase::powered;
  int pass = 0;
  bool in_row = false;
  bool final_row = false;
};

// An observer is any object; each of these members is optional and is called
// only where it exists (a call that is not there costs nothing):
//
//   void setup(const FlightParameters&, const FlightState&);
//       once, after the set-up (masses in kilograms, area factor, steps).
//   void step(FlightPhase, int pass, const FlightParameters&, const FlightState&);
//       after every complete pass (powered passes 1 to 1000, coasting passes
//       whose velocity stayed positive), at the row test: row_counter already
//       counts the pass and is not yet reset.
//   void table_row(const FlightParameters&, const FlightState&, const TableRowValues&);
//       for each row the program's table prints (after every 100th pass and
//       the final row), once its values are known to fit.
//   void final_row(const FlightParameters&, const FlightState&);
//       the state that the final row shows (after the coasting phase's exit
//       pass, or after its 1000th pass), after table_row of that row.
//
// An observer whose steps only update figures of its own may also take the
// steps of K flights at once, as flights flown side by side in the vector
// unit's lanes make them, instead of one step call per lane:
//   template <int K> struct LaneSteps;
//       the figures that steps change of K observers, lane by lane, with
//       void take(int lane, const Observer&);   the lane's figures from the
//                                               observer of its flight
//       void give(int lane, Observer&) const;   and back to it
//       void step(FlightPhase, const LaneStates<K>&);
//                                               a pass of every lane: the
//                                               lanes' states, field by
//                                               field (the lanes' passes in
//                                               step_counter)
// An observer is given its figures back before any other call, and before
// its flight leaves the lanes; the lanes' step calls stand for its own.
//
// Passes after a fault are never shown; a faulting pass is not shown either.
// Without a step member the flight asks for faults only once a row, which
// is what makes it cheaper to watch only the rows or nothing. An observer
// that throws away what it made of the steps when the flight faults may say
//   static constexpr bool steps_after_fault_harmless = true;
// the flight then asks for faults only once a row with a step member too,
// and the passes after a fault up to the next row may be shown to it (never
// a row or the final row; the outcome is the same).
struct NoObserver {};

// The state of K flights, each field's values lane by lane.
template <int K>
using LaneStates = BasicFlightState<std::array<float, K>>;

// Each hook that an observer may have.
template <class O>
concept WatchesSetUp = requires(O& o, const FlightParameters& p, const FlightState& s) {
  o.setup(p, s);
};
template <class O>
concept WatchesSteps = requires(O& o, const FlightParameters& p, const FlightState& s) {
  o.step(FlightPhase::powered, 1, p, s);
};
template <class O>
concept WatchesRows = requires(O& o, const FlightParameters& p, const FlightState& s,
                               const TableRowValues& v) {
  o.table_row(p, s, v);
};
template <class O>
concept WatchesFinalRow = requires(O& o, const FlightParameters& p, const FlightState& s) {
  o.final_row(p, s);
};
template <class O, int K>
concept WatchesLaneSteps = WatchesSteps<O> &&
    requires(typename O::template LaneSteps<K>& lanes, O& o, FlightPhase phase,
             const LaneStates<K>& s) {
  lanes.take(0, o);
  lanes.give(0, o);
  lanes.step(phase, s);
};

// Effects that can show the steps of K flights at once (LaneSteps of an
// ObserverEffects).
template <class E, int K>
concept ShowsLaneSteps = requires(typename E::template LaneSteps<K>& lanes, E& e, FlightPhase phase,
                                  const LaneStates<K>& s) {
  lanes.take(0, e);
  lanes.give(0, e);
  lanes.step(phase, s);
};

// Effects that keep the outcome of their flight.
template <class E>
concept KeepsOutcome = requires(const E& e) {
  { e.outcome } -> std::convertible_to<FlightOutcome>;
};

// What a flight shows an observer, and how it ended.
template <class Observer>
struct ObserverEffects {
  Observer& observer;
  ArithmeticKind kind;
  FlightOutcome outcome;

  static constexpr bool sees_steps = WatchesSteps<Observer>;
  static constexpr bool steps_after_fault_harmless = [] {
    if constexpr (DeclaresHarmlessSteps<Observer>) {
      return Observer::steps_after_fault_harmless;
    } else {
      return false;
    }
  }();

  bool show_set_up(const FlightParameters& p, const FlightState& s) {
    if constexpr (WatchesSetUp<Observer>) observer.setup(p, s);
    return true;
  }
  bool show_step(FlightPhase phase, const FlightParameters& p, const FlightState& s) {
    if constexpr (sees_steps) observer.step(phase, counter_value(s.step_counter.bits()), p, s);
    return true;
  }

  // The steps of K flights at once, where the observer takes them so: the
  // lanes' figures, taken from and given back to the observer of each
  // lane's flight.
  template <int K>
  requires WatchesLaneSteps<Observer, K>
  struct LaneSteps {
    typename Observer::template LaneSteps<K> figures;
    void take(int lane, const ObserverEffects& e) { figures.take(lane, e.observer); }
    void give(int lane, ObserverEffects& e) const { figures.give(lane, e.observer); }
    void step(FlightPhase phase, const LaneStates<K>& s) { figures.step(phase, s); }
  };
  bool show_row(FlightPhase phase, const FlightParameters& p, const FlightState& s) {
    return show_table_row(phase, counter_value(s.step_counter.bits()), false, p, s);
  }
  bool show_final_row(const FlightParameters& p, const FlightState& s) {
    const int pass = counter_value(s.step_counter.bits());
    if (!show_table_row(FlightPhase::coasting, pass < 1000 ? pass : 1000, true, p, s)) return false;
    if constexpr (WatchesFinalRow<Observer>) observer.final_row(p, s);
    return true;
  }

  // A row whose value overflows ends the flight with error 6, as the
  // program's table would.
  bool show_table_row(FlightPhase phase, int pass, bool final, const FlightParameters& p,
                      const FlightState& s) {
    if (!WatchesRows<Observer> && !row_may_overflow(p, s)) return true;
    const TableRowValues values = table_row_values(p, s, kind);
    if (values.overflow_column != 0) {
      outcome = {errors::overflow, phase, pass, true, final};
      return false;
    }
    if constexpr (WatchesRows<Observer>) observer.table_row(p, s, values);
    return true;
  }
};

// A faulted stretch run again on the recording arithmetic of Kind, which
// notes the first fault; the flight stops at the end of the pass in which it
// arose.
template <ArithmeticKind Kind, FlightEffects Effects>
void locate_fault(const Checkpoint& from, Effects& effects) {
  using Recorded = Number<RecordingBackend<Kind>>;
  RecordingBackend<Kind>::clear();
  auto p = same_records<BasicFlightParameters<Recorded>>(from.parameters);
  auto s = same_records<BasicFlightState<Recorded>>(from.state);
  DirectSink<Recorded, Effects> sink{effects, {}, from.steps_shown};
  fly(from.stage, p, s, sink);
  if (sink.fault.found) {
    effects.outcome = {RecordingBackend<Kind>::fault_number(), sink.fault.phase, sink.fault.pass,
                       false, false};
  }
}

// Runs the flight of the entered quantities (masses in grams, as typed) on
// the given arithmetic. Touches no global state: safe on any number of
// threads at once (the x87 unit's settings are those of the calling thread;
// they are set for the flight and given back). Every value is bit for bit
// what the program computes.
template <class Observer>
FlightOutcome simulate_flight(FlightParameters parameters, ArithmeticKind kind,
                              Observer& observer) {
  ObserverEffects<Observer> effects{observer, kind, {}};
  FlightState state;
#ifdef VOLO_X87_FLIGHT_ARITHMETIC
  if (kind == ArithmeticKind::coprocessor) {
    X87Backend::Session session;
    if (std::optional<Checkpoint> from = fly_fast<Number<X87Backend>>(parameters, state, effects)) {
      locate_fault<ArithmeticKind::coprocessor>(*from, effects);
    }
    return effects.outcome;
  }
#endif
  if (std::optional<Checkpoint> from =
          fly_fast<Number<SoftwareBackend>>(parameters, state, effects)) {
    locate_fault<ArithmeticKind::software>(*from, effects);
  }
  return effects.outcome;
}

inline FlightOutcome simulate_flight(FlightParameters parameters, ArithmeticKind kind) {
  NoObserver none;
  return simulate_flight(parameters, kind, none);
}

}  // namespace volo
