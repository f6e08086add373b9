// A block of flights flown K at a time in the lanes of the vector unit
// (flight_vector.h), each flight shown to its own effects exactly what a
// flight of its own would show them.
//
// The powered phase is the same 1000 passes for every flight, so K flights
// go through it together, up to the head of their first coasting pass; there
// each waits, its records kept. The coasting phase ends at a different pass
// for each flight, so the waiting flights are flown K at a time again, and a
// lane whose flight ended is given the next waiting flight at the head of the
// first pass after a row, when every lane's row counter is zero as the
// waiting flights' are. Until then such a lane repeats a live lane's values
// and is shown nothing.
//
// Lanes part when their coasting ends on different passes (the velocity
// test) or when one reaches its 1000th coasting pass before the others (the
// loop test); the lanes then disagree on a test, and the group goes back to
// the head of that pass, saved at every coasting pass: the lanes whose flight
// leaves the loop there finish on the coprocessor from that head (one pass),
// the others go on together.
//
// An observer that takes the steps of all lanes at once (WatchesLaneSteps)
// is given every pass in one call, its figures held lane by lane here from
// the head of its flight's stay in a lane to the end of it, and given back
// before anything else is shown to it.
//
// A lane marked unsure (a store that was not taken, or what would be a fault
// on the coprocessor) is taken out at the next hook where something becomes
// visible (with a step observer, every pass): its flight runs again from the
// point after its last header or row on the coprocessor, on the single
// flight's path, which finds its fault if there is one, with the passes
// shown since that point counted as shown. The other lanes were sure of
// every store and go on.
#pragma once

#include <array>
#include <bit>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/flight_group.h"
#include "sim/flight_vector.h"

namespace volo {

// How a thread's blocks went on the vector unit: lane-passes flown, those
// that flew a flight (the rest repeated another lane while waiting for a
// flight), flights taken out as unsure and flown again on the coprocessor,
// those of them that then ran without a fault (a store the lanes could not
// decide: the fall-backs proper), and partings.
struct VectorFlightCounts {
  long lane_passes = 0;
  long live_lane_passes = 0;
  long flights = 0;
  long unsure_flights = 0;
  long undecided_flights = 0;
  long partings = 0;
};

constinit inline thread_local VectorFlightCounts t_vector_counts{};

#ifdef VOLO_VECTOR_FLIGHT

// The lanes' step figures of effects E at K lanes, where E shows steps so;
// else nothing.
template <class E, int K>
struct LaneStepsOf {
  struct type {};
};
template <class E, int K>
requires ShowsLaneSteps<E, K>
struct LaneStepsOf<E, K> {
  using type = typename E::template LaneSteps<K>;
};

// A flight's rest flown on the coprocessor: out of line, and compiled as
// everything else is, whatever the unit the block is flown on.
template <FlightEffects Effects>
[[gnu::noinline]] void finish_on_coprocessor(const Checkpoint& point, Effects& effects) {
  finish_flight<Number<X87Backend>, ArithmeticKind::coprocessor>(point, effects);
}

// Every function of the block is inlined into the block functions below,
// which are compiled for the vector unit: gcc's flatten inlines the whole
// tree of calls; clang's inlines only the calls of the flattened function
// itself, so that clang is told to inline the block's functions (and the
// statements, flight_statements.h) wherever they are called: otherwise they
// stay functions for the base instruction set, and the unit's operations
// inside them calls.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((always_inline)), apply_to = function)
#endif
template <class G, FlightEffects Effects>
class VectorBlock {
 public:
  static constexpr int K = G::lanes;
  using P = BasicFlightParameters<G>;
  using S = BasicFlightState<G>;

  VectorBlock(std::span<const FlightParameters> entered, std::span<Effects*> effects)
      : entered_(entered), effects_(effects) {}

  void fly_all() {
    waiting_.reserve(entered_.size());
    for (std::size_t first = 0; first < entered_.size(); first += K) fly_powered(first);
    next_waiting_ = 0;
    while (next_waiting_ < waiting_.size()) fly_coasting();
  }

  // The hooks of the statements.
  bool on_set_up(P& p, S& s) {
    take_out_unsure([&](int i) {
      return Checkpoint{FlightStage::set_up, entered_[static_cast<std::size_t>(flight_[i])],
                        FlightState{}, 0};
    });
    saved_.header_or_row_shown();
    show_each(
        [&](Effects& e, int i) { return e.show_set_up(lane_parameters(p, i), lane_state(s, i)); });
    return lives() > 0;
  }

  void on_pass_start(FlightPhase phase, P& p, S& s) {
    if (saved_.due()) {
      take_out_unsure([&](int i) { return saved_checkpoint(i); });
      if (coasting_) refill();
      saved_.save(phase, p, s);
    }
    if (coasting_) head_.save(s);
  }

  bool on_pass_done(FlightPhase phase, P& p, S& s) {
    if (!coasting_ && phase == FlightPhase::coasting) {
      stop_ = Stop::waiting;
      return false;
    }
    if (t_lanes_disagreed) {
      stop_ = Stop::parted;
      parted_at_final_row_ = false;
      return false;
    }
    t_vector_counts.lane_passes += K;
    t_vector_counts.live_lane_passes += lives();
    if constexpr (Effects::sees_steps) {
      take_out_unsure([&](int i) { return saved_checkpoint(i); });
      saved_.step_shown();
      if constexpr (kLaneSteps) {
        lane_steps_.step(phase, lane_states(s));
      } else {
        show_each([&](Effects& e, int i) {
          return e.show_step(phase, lane_parameters(p, i), lane_state(s, i));
        });
      }
    }
    return lives() > 0;
  }

  bool on_row(FlightPhase phase, P& p, S& s) {
    take_out_unsure([&](int i) { return saved_checkpoint(i); });
    saved_.header_or_row_shown();
    show_each([&](Effects& e, int i) {
      return e.show_row(phase, lane_parameters(p, i), lane_state(s, i));
    });
    return lives() > 0;
  }

  bool on_final_row(P& p, S& s) {
    if (!coasting_) {
      stop_ = Stop::waiting;
      return false;
    }
    if (t_lanes_disagreed) {
      stop_ = Stop::parted;
      parted_at_final_row_ = true;
      return false;
    }
    take_out_unsure([&](int i) { return saved_checkpoint(i); });
    show_each([&](Effects& e, int i) {
      e.show_final_row(lane_parameters(p, i), lane_state(s, i));
      return false;  // done
    });
    return false;
  }

 private:
  enum class Stop { none, waiting, parted };
  static constexpr bool kLaneSteps = ShowsLaneSteps<Effects, K>;

  static std::array<float, K> values(const G& x) { return x.lane_values(); }
  static LaneStates<K> lane_states(const S& s) {
    return {values(s.area_factor), values(s.time_step),
            values(s.mass_step),   values(s.mass_spent),
            values(s.drag),        values(s.acceleration),
            values(s.velocity),    values(s.velocity_previous),
            values(s.height),      values(s.height_previous),
            values(s.elapsed),     values(s.row_counter),
            values(s.step_counter)};
  }
  // Lane i's step figures given to its flight's effects, or taken from them.
  void give_figures(int i) {
    if constexpr (kLaneSteps) lane_steps_.give(i, *lane_effects_[i]);
  }
  void take_figures(int i) {
    if constexpr (kLaneSteps) lane_steps_.take(i, *lane_effects_[i]);
  }

  // The variables that a coasting pass changes, at the head of the pass: the
  // parameters and the rest of the state stay as they were.
  struct HeadOfPass {
    G drag, acceleration, velocity, velocity_previous, height, height_previous, elapsed,
        row_counter, step_counter;
    void save(const S& s) {
      drag = s.drag;
      acceleration = s.acceleration;
      velocity = s.velocity;
      velocity_previous = s.velocity_previous;
      height = s.height;
      height_previous = s.height_previous;
      elapsed = s.elapsed;
      row_counter = s.row_counter;
      step_counter = s.step_counter;
    }
    void restore(S& s) const {
      s.drag = drag;
      s.acceleration = acceleration;
      s.velocity = velocity;
      s.velocity_previous = velocity_previous;
      s.height = height;
      s.height_previous = height_previous;
      s.elapsed = elapsed;
      s.row_counter = row_counter;
      s.step_counter = step_counter;
    }
  };

  // A flight at the head of its first coasting pass.
  struct Waiting {
    int flight;
    FlightParameters parameters;
    FlightState state;
  };

  int lives() const { return std::popcount(live_); }

  Checkpoint saved_checkpoint(int i) const {
    return {saved_.point.stage, lane_record<P, FlightParameters>(saved_.point.parameters, i),
            lane_record<S, FlightState>(saved_.point.state, i), saved_.point.steps_shown};
  }

  // Lane i's flight finished on the coprocessor from `point`; the lane then
  // repeats another.
  void take_out(int i, const Checkpoint& point) {
    give_figures(i);
    finish_on_coprocessor(point, *lane_effects_[i]);
    end_lane(i);
  }
  void end_lane(int i) {
    live_ &= ~(1u << i);
    flight_[i] = -1;
    shadows_pending_ = true;
  }

  template <class PointOf>
  void take_out_unsure(PointOf&& point_of) {
    const unsigned unsure = G::backend::faulted() ? G::backend::unsure_lanes() & live_ : 0;
    if (unsure == 0) [[likely]] {
      if (shadows_pending_) fill_shadows();
      return;
    }
    for (int i = 0; i < K; ++i) {
      if ((unsure >> i) & 1) {
        ++t_vector_counts.unsure_flights;
        Effects& effects = *lane_effects_[i];
        take_out(i, point_of(i));
        if constexpr (KeepsOutcome<Effects>) {
          t_vector_counts.undecided_flights += effects.outcome.error_number == 0;
        }
      }
    }
    fill_shadows();
  }

  template <class Show>
  void show_each(Show&& show) {
    for (int i = 0; i < K; ++i) {
      if (!((live_ >> i) & 1)) continue;
      give_figures(i);
      if (show(*lane_effects_[i], i)) {
        take_figures(i);
      } else {
        end_lane(i);
      }
    }
    if (shadows_pending_) fill_shadows();
  }

  // Every lane without a flight given the records of a live one, so that it
  // goes the same way through every test, and forgotten by the unsure record.
  void fill_shadows() {
    shadows_pending_ = false;
    if (live_ == 0) return;
    const int source = std::countr_zero(live_);
    const FlightParameters sp = lane_record<P, FlightParameters>(p_, source);
    const FlightState ss = lane_record<S, FlightState>(s_, source);
    for (int i = 0; i < K; ++i) {
      if ((live_ >> i) & 1) continue;
      set_lane_record(p_, i, sp);
      set_lane_record(s_, i, ss);
      G::backend::forget(i);
    }
  }

  void start_lane(int i, int flight, const FlightParameters& p, const FlightState& s) {
    flight_[i] = flight;
    lane_effects_[i] = effects_[static_cast<std::size_t>(flight)];
    take_figures(i);
    live_ |= 1u << i;
    set_lane_record(p_, i, p);
    set_lane_record(s_, i, s);
    G::backend::forget(i);
  }

  // At the head of the first pass after a row: lanes without a flight take
  // the next waiting ones, whose row counter is the group's.
  void refill() {
    if (next_waiting_ >= waiting_.size() || live_ == (1u << K) - 1 || live_ == 0) return;
    const std::uint32_t row_counter = s_.row_counter.lane_bits(std::countr_zero(live_));
    for (int i = 0; i < K && next_waiting_ < waiting_.size(); ++i) {
      if ((live_ >> i) & 1) continue;
      const Waiting& w = waiting_[next_waiting_];
      if (w.state.row_counter.bits() != row_counter) return;
      start_lane(i, w.flight, w.parameters, w.state);
      ++next_waiting_;
    }
  }

  void begin_group() {
    G::backend::clear();
    t_lanes_disagreed = false;
    stop_ = Stop::none;
    saved_ = {};
    shadows_pending_ = false;
  }

  // Flights first to first + K - 1 to the head of their first coasting pass.
  void fly_powered(std::size_t first) {
    coasting_ = false;
    live_ = 0;
    begin_group();
    for (int i = 0; i < K; ++i) {
      const std::size_t f = first + static_cast<std::size_t>(i);
      if (f < entered_.size()) {
        start_lane(i, static_cast<int>(f), entered_[f], FlightState{});
        ++t_vector_counts.flights;
      } else {
        flight_[i] = -1;
      }
    }
    fill_shadows();
    fly(FlightStage::set_up, p_, s_, *this);
    if (stop_ != Stop::waiting) return;
    // The point saved at the head of the first coasting pass, after the last
    // powered row and the coasting set-up.
    for (int i = 0; i < K; ++i) {
      if (!((live_ >> i) & 1)) continue;
      give_figures(i);
      waiting_.push_back({flight_[i], lane_record<P, FlightParameters>(saved_.point.parameters, i),
                          lane_record<S, FlightState>(saved_.point.state, i)});
    }
  }

  // Waiting flights through their coasting phase, until a group has none
  // left to fly.
  void fly_coasting() {
    coasting_ = true;
    live_ = 0;
    begin_group();
    for (int i = 0; i < K; ++i) {
      if (next_waiting_ < waiting_.size()) {
        const Waiting& w = waiting_[next_waiting_++];
        start_lane(i, w.flight, w.parameters, w.state);
      } else {
        flight_[i] = -1;
      }
    }
    fill_shadows();
    saved_.save(FlightPhase::coasting, p_, s_);
    for (;;) {
      fly(FlightStage::coasting, p_, s_, *this);
      if (stop_ != Stop::parted || live_ == 0) return;
      part();
    }
  }

  // After lanes disagreed on a test of the pass begun at the saved head:
  // lanes unsure since the last row run again from it; the lanes whose flight
  // leaves the loop in this pass finish from the head; the rest go on from
  // the head together.
  void part() {
    ++t_vector_counts.partings;
    const unsigned before = live_;
    take_out_unsure([&](int i) { return saved_checkpoint(i); });
    const bool unsure_taken_out = live_ != before;
    unsigned leaving = 0;
    for (int i = 0; i < K; ++i) {
      if (!((live_ >> i) & 1)) continue;
      const bool past_limit = std::bit_cast<float>(head_.step_counter.lane_bits(i)) > 1000.0f;
      const bool stopped =
          parted_at_final_row_ && !(std::bit_cast<float>(s_.velocity.lane_bits(i)) > 0.0f);
      if (past_limit || stopped) leaving |= 1u << i;
    }
    // Lanes that agree on every test finish one by one rather than part again.
    if (leaving == 0 && !unsure_taken_out) leaving = live_;
    head_.restore(s_);
    for (int i = 0; i < K; ++i) {
      if ((leaving >> i) & 1) {
        take_out(i, {FlightStage::coasting, lane_record<P, FlightParameters>(p_, i),
                     lane_record<S, FlightState>(s_, i), 0});
      }
    }
    G::backend::clear();
    fill_shadows();
    t_lanes_disagreed = false;
    stop_ = Stop::none;
  }

  std::span<const FlightParameters> entered_;
  std::span<Effects*> effects_;
  P p_;
  S s_;
  HeadOfPass head_;
  std::array<int, K> flight_{};
  std::array<Effects*, K> lane_effects_{};  // those of lane i's flight
  [[no_unique_address]] typename LaneStepsOf<Effects, K>::type lane_steps_;
  unsigned live_ = 0;
  bool shadows_pending_ = false;
  bool coasting_ = false;
  bool parted_at_final_row_ = false;
  Stop stop_ = Stop::none;
  SavedPoint<P, S> saved_;
  std::vector<Waiting> waiting_;
  std::size_t next_waiting_ = 0;
};
#if defined(__clang__)
#pragma clang attribute pop
#endif

template <FlightEffects Effects>
[[gnu::target(VOLO_AVX512_FEATURES), gnu::flatten, gnu::noinline]] void fly_block_avx512(
    std::span<const FlightParameters> entered, std::span<Effects*> effects) {
  VectorBlock<avx512::VectorNumber<8>, Effects> block(entered, effects);
  block.fly_all();
}

template <FlightEffects Effects>
[[gnu::target(VOLO_AVX2_FEATURES), gnu::flatten, gnu::noinline]] void fly_block_avx2(
    std::span<const FlightParameters> entered, std::span<Effects*> effects) {
  VectorBlock<avx2::VectorNumber<4>, Effects> block(entered, effects);
  block.fly_all();
}

template <FlightEffects Effects>
void fly_vector_block(VectorLevel level, std::span<const FlightParameters> entered,
                      std::span<Effects*> effects) {
  VectorSession session;
  if (level == VectorLevel::avx512) {
    fly_block_avx512(entered, effects);
  } else {
    fly_block_avx2(entered, effects);
  }
}

#endif

}  // namespace volo
