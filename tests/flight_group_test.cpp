// Flights flown side by side against the same flights flown one at a time:
// every call an observer gets (hook, phase, pass, records, row values) and
// the outcome, lane by lane, bit for bit. The flights are random (faults
// before, in and after the set-up, rows that overflow, coasting phases of
// every length, so that lanes part at any pass), in groups of two and three
// on the coprocessor's arithmetic and of two on the software one.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "sim/flight_group.h"
#include "tests/support/flight_calls.h"
#include "tests/support/flights.h"
#include "tests/support/values.h"

namespace volo::testing {
namespace {

// The lanes of G fly `flights` in groups; each flight is then flown alone by
// simulate_flight and must have given its observer the same calls.
template <class G, ArithmeticKind Kind, class Observer>
int compare_groups(const std::vector<FlightParameters>& flights) {
  constexpr int K = G::lanes;
  int mismatches = 0;
  for (std::size_t first = 0; first + K <= flights.size(); first += K) {
    std::array<Observer, K> observers;
    std::array<ObserverEffects<Observer>, K> effects = [&]<std::size_t... I>(
        std::index_sequence<I...>) {
      return std::array<ObserverEffects<Observer>, K>{
          ObserverEffects<Observer>{observers[I], Kind, {}}...};
    }
    (std::make_index_sequence<K>{});
    std::array<ObserverEffects<Observer>*, K> each;
    for (int i = 0; i < K; ++i) each[i] = &effects[i];
    const std::span<const FlightParameters, K> group(flights.data() + first, K);
    if constexpr (Kind == ArithmeticKind::coprocessor) {
      X87Backend::Session session;
      fly_group<G, Kind>(group, std::span(each));
    } else {
      fly_group<G, Kind>(group, std::span(each));
    }
    for (int i = 0; i < K; ++i) {
      Observer alone;
      const FlightOutcome outcome = simulate_flight(group[i], Kind, alone);
      std::string why = difference(observers[i].calls, alone.calls);
      if (why.empty() && !same_outcome(effects[i].outcome, outcome)) why = "outcome differs";
      if (!why.empty() && ++mismatches <= 5) {
        ADD_FAILURE() << "flight " << first + i << " (" << describe(group[i]) << ") of a group of "
                      << K << ": " << why;
      }
    }
  }
  return mismatches;
}

// The random set; the worked example beside a few of them; and flights
// whose velocity in km/h overflows a row of the powered phase (row 1 to
// 10), each beside a random flight.
std::vector<FlightParameters> flights(std::uint64_t first, int count) {
  std::vector<FlightParameters> list;
  for (int i = 0; i < count; ++i)
    list.push_back(random_flight(first + static_cast<std::uint64_t>(i)));
  for (int i = 0; i < 12; ++i) {
    list.push_back(worked_example());
    list.push_back(random_flight(first + static_cast<std::uint64_t>(i)));
  }
  for (int i = 0; i < 40; ++i) {
    list.push_back({single(10), single(1000), single(1000),
                    single(1e37f * (1 + 0.25f * static_cast<float>(i))), single(25),
                    single(i % 2 == 0 ? 0.0f : 1e-30f)});
    list.push_back(random_flight(first + 100 + static_cast<std::uint64_t>(i)));
  }
  return list;
}

#ifdef VOLO_X87_FLIGHT_ARITHMETIC
TEST(FlightGroup, CoprocessorPairsShowWhatSingleFlightsShow) {
  const auto set = flights(0, 3000);
  EXPECT_EQ((compare_groups<Lanes<X87Backend, 2>, ArithmeticKind::coprocessor, Recorder>(set)), 0);
  EXPECT_EQ((compare_groups<Lanes<X87Backend, 2>, ArithmeticKind::coprocessor, RowRecorder>(set)),
            0);
  EXPECT_EQ(
      (compare_groups<Lanes<X87Backend, 2>, ArithmeticKind::coprocessor, LenientRecorder>(set)), 0);
}

TEST(FlightGroup, CoprocessorTriplesShowWhatSingleFlightsShow) {
  const auto set = flights(5000, 1200);
  EXPECT_EQ((compare_groups<Lanes<X87Backend, 3>, ArithmeticKind::coprocessor, Recorder>(set)), 0);
  EXPECT_EQ(
      (compare_groups<Lanes<X87Backend, 3>, ArithmeticKind::coprocessor, LenientRecorder>(set)), 0);
}
#endif

TEST(FlightGroup, SoftwarePairsShowWhatSingleFlightsShow) {
  const auto set = flights(10000, 1500);
  EXPECT_EQ((compare_groups<Lanes<SoftwareBackend, 2>, ArithmeticKind::software, Recorder>(set)),
            0);
  EXPECT_EQ((compare_groups<Lanes<SoftwareBackend, 2>, ArithmeticKind::software, RowRecorder>(set)),
            0);
  EXPECT_EQ(
      (compare_groups<Lanes<SoftwareBackend, 2>, ArithmeticKind::software, LenientRecorder>(set)),
      0);
}

// The set holds what the comparisons are meant to reach.
TEST(FlightGroup, RandomSetHasFaultsAndPartingLanes) {
  int faults = 0, in_row = 0, set_up = 0, coasting_lengths = 0;
  int previous_passes = -1;
  for (const FlightParameters& p : flights(0, 3000)) {
    RowRecorder none;
    const FlightOutcome outcome = simulate_flight(p, ArithmeticKind::software, none);
    faults += outcome.error_number != 0;
    in_row += outcome.in_row;
    set_up += outcome.error_number != 0 && outcome.pass == 0;
    Recorder steps;
    simulate_flight(p, ArithmeticKind::software, steps);
    const int passes = static_cast<int>(steps.calls.size());
    coasting_lengths += passes != previous_passes;
    previous_passes = passes;
  }
  EXPECT_GT(faults, 300);
  EXPECT_GT(in_row, 10);
  EXPECT_GT(set_up, 10);
  EXPECT_GT(coasting_lengths, 2000);
}

// B with one answer turned round: that of the last lane in the n-th
// comparison of a group, as if that lane's value lay on the other side. The
// lanes then disagree on a comparison that they share in every real flight
// (the loop's test, the row test), or part on the coasting exit early.
template <class B>
struct PartingBackend : B {
  using typename B::value;
  static constinit inline thread_local long calls_to_turn = 0;  // <= 0: none
  static bool turn(bool answer) { return --calls_to_turn == 0 ? !answer : answer; }
  static bool greater(value a, value b) { return turn(B::greater(a, b)); }
  static bool equal(value a, value b) { return turn(B::equal(a, b)); }
};

// Pairs of flights whose lanes disagree at each of these comparisons: the
// group stops at the next hook, and each lane shows what it shows alone.
// Gives how many of the turned answers were reached before a flight ended.
template <class B, ArithmeticKind Kind, class Observer>
int compare_parted_pairs(const std::vector<FlightParameters>& flights) {
  using G = Lanes<PartingBackend<B>, 2>;
  // Comparisons in order: two a powered pass (loop, row), three a coasting
  // one (loop, velocity, row), after the powered phase's 1001 loop tests
  // and 1000 row tests.
  const auto powered = [](long pass, int which) { return 2 * (pass - 1) + which; };
  const auto coasting = [](long pass, int which) { return 2001 + 3 * (pass - 1) + which; };
  const long comparisons[] = {
      powered(1, 1),    powered(101, 1),  powered(1001, 1),                    // loop test
      powered(100, 2),  powered(550, 2),  powered(1000, 2),                    // row test
      coasting(1, 1),   coasting(101, 1), coasting(5, 2),   coasting(100, 2),  // loop, velocity
      coasting(100, 3), coasting(200, 3),                                      // row test
  };
  int reached = 0;
  for (const long comparison : comparisons) {
    for (std::size_t first = 0; first + 2 <= flights.size(); first += 2) {
      std::array<Observer, 2> observers;
      std::array<ObserverEffects<Observer>, 2> effects{
          ObserverEffects<Observer>{observers[0], Kind, {}},
          ObserverEffects<Observer>{observers[1], Kind, {}}};
      std::array<ObserverEffects<Observer>*, 2> each{&effects[0], &effects[1]};
      const std::span<const FlightParameters, 2> group(flights.data() + first, 2);
      GroupSink<G, ObserverEffects<Observer>> sink{std::span(each)};
      PartingBackend<B>::calls_to_turn = 2 * comparison;  // lane 1's answer
      fly_lanes<G>(group, sink);
      if (PartingBackend<B>::calls_to_turn <= 0) ++reached;
      PartingBackend<B>::calls_to_turn = 0;  // the lanes alone answer truly
      finish_lanes<G, Kind>(sink, group);
      for (int i = 0; i < 2; ++i) {
        Observer alone;
        const FlightOutcome outcome = simulate_flight(group[i], Kind, alone);
        std::string why = difference(observers[i].calls, alone.calls);
        if (why.empty() && !same_outcome(effects[i].outcome, outcome)) why = "outcome differs";
        EXPECT_EQ(why, "") << "flight " << first + i << " (" << describe(group[i])
                           << "), lanes parted at comparison " << comparison;
      }
    }
  }
  return reached;
}

TEST(FlightGroup, LanesPartingOnAnyComparisonFinishEachOnItsOwn) {
  std::vector<FlightParameters> set{worked_example(), worked_example()};
  for (std::uint64_t i = 0; i < 16; ++i) set.push_back(random_flight(100 + i));
  int reached = compare_parted_pairs<SoftwareBackend, ArithmeticKind::software, Recorder>(set);
  reached += compare_parted_pairs<SoftwareBackend, ArithmeticKind::software, RowRecorder>(set);
#ifdef VOLO_X87_FLIGHT_ARITHMETIC
  X87Backend::Session session;
  reached += compare_parted_pairs<X87Backend, ArithmeticKind::coprocessor, Recorder>(set);
  reached += compare_parted_pairs<X87Backend, ArithmeticKind::coprocessor, LenientRecorder>(set);
#endif
  EXPECT_GT(reached, 100) << "most turned answers come before the flights end";
}

// The interface for callers: observers and outcomes by index, any number of
// flights (an odd one is flown alone), on either arithmetic.
TEST(FlightGroup, SimulateFlightsGivesEachFlightItsOwnOutcome) {
  const auto set = flights(20000, 301);
  for (ArithmeticKind kind : {ArithmeticKind::coprocessor, ArithmeticKind::software}) {
    std::vector<Recorder> observers(set.size());
    std::vector<FlightOutcome> outcomes(set.size());
    simulate_flights(std::span<const FlightParameters>(set), kind, std::span(observers),
                     std::span(outcomes));
    int mismatches = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
      Recorder alone;
      const FlightOutcome outcome = simulate_flight(set[i], kind, alone);
      if ((!difference(observers[i].calls, alone.calls).empty() ||
           !same_outcome(outcomes[i], outcome)) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << "flight " << i << " (" << describe(set[i]) << ")";
      }
    }
  }
}

// With the opt-in, the fast flight shows passes after a fault only up to
// the next row, never a row after it, and ends with the same outcome.
TEST(FlightGroup, LenientObserverSeesStrictCallsThenOnlySteps) {
  int extra_steps = 0;
  for (const FlightParameters& p : flights(30000, 2000)) {
    for (ArithmeticKind kind : {ArithmeticKind::coprocessor, ArithmeticKind::software}) {
      Recorder strict;
      LenientRecorder lenient;
      const FlightOutcome a = simulate_flight(p, kind, strict);
      const FlightOutcome b = simulate_flight(p, kind, lenient);
      ASSERT_TRUE(same_outcome(a, b)) << describe(p);
      ASSERT_GE(lenient.calls.size(), strict.calls.size()) << describe(p);
      ASSERT_TRUE(std::equal(strict.calls.begin(), strict.calls.end(), lenient.calls.begin()))
          << describe(p);
      for (std::size_t i = strict.calls.size(); i < lenient.calls.size(); ++i) {
        ASSERT_EQ(lenient.calls[i].hook, 'p') << describe(p);
        ASSERT_NE(a.error_number, 0) << describe(p);
        ++extra_steps;
      }
      ASSERT_LE(lenient.calls.size() - strict.calls.size(), 100u) << describe(p);
    }
  }
  EXPECT_GT(extra_steps, 0) << "some faulting flights showed steps after their fault";
}

}  // namespace
}  // namespace volo::testing
