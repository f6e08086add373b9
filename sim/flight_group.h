// Independent flights flown side by side on one core. One flight's pass is
// a chain of dependent operations whose latency leaves most of the core
// idle; the passes of two flights computed in the same loop overlap.
//
// The statements are the flight's own (flight_statements.h), run on a lane
// type (sim/flight_lanes.h). Every flight has the same 1000 powered
// passes with rows at the same passes, so the lanes keep together through
// them; in the coasting phase they part when one lane's velocity stops being
// positive before another's, and any fault (the fault record is one for the
// group) stops the group too. Each lane then finishes on its own on the
// single flight's path from the head of the first pass after the last row
// (or the set-up), the point the group saved there, with the passes since
// shown to a step observer counted, so that the flight that runs the stretch
// again shows none of them twice (and finds its own fault, if any). An
// observer therefore sees, lane by lane, exactly the calls that a flight of
// its own would give it. (Keeping the head of every coasting pass instead,
// to go on from where the lanes parted, costs as much as it saves.)
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "sim/flight_lanes.h"
#include "sim/flight_observer.h"
#include "sim/flight_vector.h"

namespace volo {

// Lane i of the group's records, field by field: where a hook reads only a
// few fields, only those are loaded.
template <class G>
[[gnu::always_inline]] inline FlightParameters lane_parameters(const BasicFlightParameters<G>& p,
                                                               int i) {
  const auto at = [i](const G& x) { return Single::from_bits(x.lane_bits(i)); };
  return {at(p.burn_time), at(p.mass_full), at(p.mass_empty),
          at(p.thrust),    at(p.diameter),  at(p.drag_factor)};
}

template <class G>
[[gnu::always_inline]] inline FlightState lane_state(const BasicFlightState<G>& s, int i) {
  const auto at = [i](const G& x) { return Single::from_bits(x.lane_bits(i)); };
  return {at(s.area_factor), at(s.time_step),       at(s.mass_step), at(s.mass_spent),
          at(s.drag),        at(s.acceleration),    at(s.velocity),  at(s.velocity_previous),
          at(s.height),      at(s.height_previous), at(s.elapsed),   at(s.row_counter),
          at(s.step_counter)};
}

// Why a group stopped before its final row: in the set-up (a fault), or
// after it (a fault, or lanes that parted).
enum class GroupStop { none, in_set_up, stretch };

// Runs the statements on the lane type G. The group stops at the first hook
// that would show something after a fault or after lanes parted, whatever
// comparison they parted on: until then every lane is shown its flight, and
// the point after the last header or row is saved for each lane to finish
// from on its own.
template <class G, FlightEffects Effects>
struct GroupSink {
  static constexpr int K = G::lanes;
  using P = BasicFlightParameters<G>;
  using S = BasicFlightState<G>;

  std::array<Effects*, K> effects;
  std::array<bool, K> live;  // still to be shown its flight
  int lives = K;
  GroupStop stop = GroupStop::none;
  SavedPoint<P, S> saved;

  explicit GroupSink(std::span<Effects*, K> each) {
    for (int i = 0; i < K; ++i) {
      effects[i] = each[i];
      live[i] = true;
    }
  }

  // Whether the lanes still fly one flight each: no fault noted, and no
  // comparison on which they disagreed (the group then went on with an
  // answer that is not every lane's).
  bool together(const P& p, const S& s) {
    return !t_lanes_disagreed && !G::backend::faulted_after(p, s);
  }
  bool stop_at(GroupStop why) {
    stop = why;
    return false;
  }

  // A lane whose effects ended its flight (an overflowing row) is shown
  // nothing more; the group goes on while any lane is live.
  template <class Show>
  bool each_live(Show&& show) {
    for (int i = 0; i < K; ++i) {
      if (live[i] && !show(*effects[i], i)) {
        live[i] = false;
        --lives;
      }
    }
    return lives > 0;
  }

  bool on_set_up(P& p, S& s) {
    if (!together(p, s)) return stop_at(GroupStop::in_set_up);
    saved.header_or_row_shown();
    return each_live(
        [&](Effects& e, int i) { return e.show_set_up(lane_parameters(p, i), lane_state(s, i)); });
  }
  // Saved even when the lanes just parted: the only comparison since the
  // last header or row (which tested for it) is the loop's own test, which
  // changes no record, so these are the records at the head of the loop,
  // from which each lane answers that test for itself.
  void on_pass_start(FlightPhase phase, P& p, S& s) {
    if (saved.due()) saved.save(phase, p, s);
  }
  bool on_pass_done(FlightPhase phase, P& p, S& s) {
    if constexpr (Effects::sees_steps) {
      if constexpr (checks_each_step<Effects>()) {
        if (!together(p, s)) return stop_at(GroupStop::stretch);
      } else {
        if (t_lanes_disagreed) return stop_at(GroupStop::stretch);
      }
      saved.step_shown();
      return each_live([&](Effects& e, int i) {
        return e.show_step(phase, lane_parameters(p, i), lane_state(s, i));
      });
    }
    // With no step to show, lanes that disagreed are found at the next row
    // or at the final row, which test for it: the passes in between show
    // nothing, and each lane flies them again from the saved point. (A test
    // here would cost every pass of every flight.)
    return true;
  }
  bool on_row(FlightPhase phase, P& p, S& s) {
    if (!together(p, s)) return stop_at(GroupStop::stretch);
    saved.header_or_row_shown();
    return each_live([&](Effects& e, int i) {
      return e.show_row(phase, lane_parameters(p, i), lane_state(s, i));
    });
  }
  bool on_final_row(P& p, S& s) {
    if (!together(p, s)) return stop_at(GroupStop::stretch);
    return each_live([&](Effects& e, int i) {
      e.show_final_row(lane_parameters(p, i), lane_state(s, i));
      return false;  // done
    });
  }
};

// The K flights of `entered` flown side by side through `sink` (a GroupSink,
// or what watches one). The caller has set the arithmetic up for the flight
// (the x87 unit's settings).
template <class G, FlightSink<G> Sink>
void fly_lanes(std::span<const FlightParameters, G::lanes> entered, Sink& sink) {
  BasicFlightParameters<G> p;
  BasicFlightState<G> s;
  for (int i = 0; i < G::lanes; ++i) set_lane_record(p, i, entered[i]);
  G::backend::clear();
  t_lanes_disagreed = false;
  fly(FlightStage::set_up, p, s, sink);
}

// One flight's rest on the single path: fast, and run again on the recording
// arithmetic of Kind where it faults.
template <class Fast, ArithmeticKind Kind, FlightEffects Effects>
void finish_flight(const Checkpoint& point, Effects& effects) {
  if (std::optional<Checkpoint> from = fly_fast_from<Fast>(point, effects)) {
    locate_fault<Kind>(*from, effects);
  }
}

// Each lane that a stopped group still owed its flight finishes it on its
// own, from the entered values or from the group's saved point.
template <class G, ArithmeticKind Kind, FlightEffects Effects>
void finish_lanes(const GroupSink<G, Effects>& sink,
                  std::span<const FlightParameters, G::lanes> entered) {
  using Fast = Number<typename G::backend>;
  const auto& point = sink.saved.point;
  for (int i = 0; i < G::lanes; ++i) {
    if (!sink.live[i]) continue;
    switch (sink.stop) {
      case GroupStop::none:
        break;
      case GroupStop::in_set_up:
        finish_flight<Fast, Kind>({FlightStage::set_up, entered[i], FlightState{}, 0},
                                  *sink.effects[i]);
        break;
      case GroupStop::stretch:
        finish_flight<Fast, Kind>(
            {point.stage,
             lane_record<BasicFlightParameters<G>, FlightParameters>(point.parameters, i),
             lane_record<BasicFlightState<G>, FlightState>(point.state, i), point.steps_shown},
            *sink.effects[i]);
        break;
    }
  }
}

// The K flights of `entered` on the backend of the lane type G, each shown to
// its effects. The caller has set the arithmetic up for the flight.
template <class G, ArithmeticKind Kind, FlightEffects Effects>
void fly_group(std::span<const FlightParameters, G::lanes> entered,
               std::span<Effects*, G::lanes> effects) {
  GroupSink<G, Effects> sink(effects);
  fly_lanes<G>(entered, sink);
  finish_lanes<G, Kind>(sink, entered);
}

// How many flights the coprocessor flies side by side: two overlap their
// chains; a third finds the unit's eight registers too few. The software
// arithmetic gains nothing from it (its operations already keep the integer
// units busy), so it flies one at a time.
inline constexpr int kCoprocessorLanes = 2;

// A block of flights in the lanes of the vector unit at `level` (avx512 or
// avx2), each shown to its effects (flight_vector_group.h). The caller has
// set the coprocessor up for the flight.
template <FlightEffects Effects>
void fly_vector_block(VectorLevel level, std::span<const FlightParameters> entered,
                      std::span<Effects*> effects);

// The flights of `parameters` as simulate_flight flies each, observer i
// watching flight i and outcomes[i] its outcome: the same calls, values and
// outcomes, fewer seconds. On the coprocessor's arithmetic they fly at the
// level vector_level gives: in the vector unit's lanes, in the coprocessor's
// pairs, or (the software level) one at a time on the software arithmetic,
// as where there is no coprocessor.
template <class Observer>
void simulate_flights(std::span<const FlightParameters> parameters, ArithmeticKind kind,
                      std::span<Observer> observers, std::span<FlightOutcome> outcomes) {
  std::size_t done = 0;
  const VectorLevel level = vector_level(kind);
#ifdef VOLO_VECTOR_FLIGHT
  if (level == VectorLevel::avx512 || level == VectorLevel::avx2) {
    std::vector<ObserverEffects<Observer>> effects;
    effects.reserve(parameters.size());
    for (Observer& o : observers) effects.push_back({o, kind, {}});
    std::vector<ObserverEffects<Observer>*> each;
    for (ObserverEffects<Observer>& e : effects) each.push_back(&e);
    X87Backend::Session session;
    fly_vector_block(level, parameters, std::span(each));
    for (std::size_t i = 0; i < parameters.size(); ++i) outcomes[i] = effects[i].outcome;
    return;
  }
#endif
#ifdef VOLO_X87_FLIGHT_ARITHMETIC
  if (level == VectorLevel::x87) {
    constexpr int K = kCoprocessorLanes;
    X87Backend::Session session;
    for (; done + K <= parameters.size(); done += K) {
      auto effects = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<ObserverEffects<Observer>, K>{
            ObserverEffects<Observer>{observers[done + I], kind, {}}...};
      }
      (std::make_index_sequence<K>{});
      std::array<ObserverEffects<Observer>*, K> each;
      for (int i = 0; i < K; ++i) each[i] = &effects[i];
      fly_group<Lanes<X87Backend, K>, ArithmeticKind::coprocessor>(
          parameters.subspan(done).template first<K>(), std::span(each));
      for (int i = 0; i < K; ++i) outcomes[done + i] = effects[i].outcome;
    }
  }
#endif
  const ArithmeticKind flown = level == VectorLevel::software ? ArithmeticKind::software : kind;
  for (; done < parameters.size(); ++done) {
    outcomes[done] = simulate_flight(parameters[done], flown, observers[done]);
  }
}

}  // namespace volo

#include "sim/flight_vector_group.h"
