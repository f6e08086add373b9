// Flights flown in blocks at each dispatch level (the vector unit at 8 and 4
// lanes, the coprocessor's pairs, the software arithmetic) against the same
// flights flown alone on the coprocessor: every call an observer gets (every
// variable after every pass, the rows, the final row) and the outcome, bit
// for bit. VOLO_VECTOR forces the level; a level this processor lacks is
// skipped and says so.
//
// The suite flies about 14,000 flights per level. For a longer run by hand:
//   VOLO_FLIGHTS=1000000 flight_vector_test --gtest_filter='*ByHand*'
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/flight_group.h"
#include "tests/support/flight_calls.h"
#include "tests/support/flights.h"
#include "tests/support/values.h"

namespace volo::testing {
namespace {

struct Level {
  const char* name;
  VectorLevel level;
};

const Level kLevels[] = {{"avx512", VectorLevel::avx512},
                         {"avx2", VectorLevel::avx2},
                         {"x87", VectorLevel::x87},
                         {"software", VectorLevel::software}};

// VOLO_VECTOR set for the test's span.
class ForcedLevel {
 public:
  explicit ForcedLevel(const char* name) { setenv("VOLO_VECTOR", name, 1); }
  ~ForcedLevel() { unsetenv("VOLO_VECTOR"); }
};

// Flights whose sums and products land exactly on the midpoint between two
// binary32 values again and again: a time step that is a power of two
// (burn time 1000 * 2^-k), masses and a thrust of few bits.
std::vector<FlightParameters> tie_flights() {
  std::vector<FlightParameters> list;
  for (float burn : {1.953125f, 0.9765625f, 0.48828125f, 0.244140625f}) {
    for (float full : {125.0f, 96.0f, 250.0f, 1000.0f}) {
      for (float thrust : {4.0f, 12.0f, 48.0f}) {
        list.push_back({single(burn), single(full), single(full * 0.75f), single(thrust),
                        single(16), single(0.5f)});
      }
    }
  }
  return list;
}

// A flight whose height at its 998th pass, v dt + h, is rounded by binary64
// exactly onto the midpoint between two binary32 values, with the
// coprocessor's value just above it: a sum of two exact operands that is not
// exact itself.
FlightParameters height_on_midpoint_flight() {
  return {single(3.64564705f), single(520.771423f), single(271.571198f),
          single(189.112564f), single(68.5707245f), single(0.304252863f)};
}

std::vector<FlightParameters> near_equilibrium_flights(int count) {
  std::vector<FlightParameters> list;
  for (int i = 0; i < count; ++i) list.push_back(near_equilibrium_flight(static_cast<unsigned>(i)));
  return list;
}

// The random set (a tenth faulting, a third of any finite values), the
// worked example, the flights on ties, and flights whose velocity in km/h
// overflows a powered row.
std::vector<FlightParameters> flight_set(std::uint64_t first, int count) {
  std::vector<FlightParameters> list;
  list.push_back(worked_example());
  for (int i = 0; i < count; ++i)
    list.push_back(random_flight(first + static_cast<std::uint64_t>(i)));
  for (const FlightParameters& p : tie_flights()) list.push_back(p);
  for (int i = 0; i < 20; ++i) {
    list.push_back({single(10), single(1000), single(1000),
                    single(1e37f * (1 + 0.25f * static_cast<float>(i))), single(25),
                    single(i % 2 == 0 ? 0.0f : 1e-30f)});
  }
  return list;
}

// The set flown in blocks of 256 at the forced level, against each flight
// alone on the coprocessor (on the software arithmetic for that level: the
// passes after a fault, which only a lenient observer is shown, have other
// values there); the number of flights that differ.
template <class Observer>
int mismatches_in_blocks(const std::vector<FlightParameters>& set, const char* level) {
  constexpr std::size_t kBlock = 256;
  int mismatches = 0;
  for (std::size_t first = 0; first < set.size(); first += kBlock) {
    const std::size_t n = std::min(kBlock, set.size() - first);
    const std::span<const FlightParameters> block(set.data() + first, n);
    std::vector<Observer> observers(n);
    std::vector<FlightOutcome> outcomes(n);
    {
      ForcedLevel forced(level);
      simulate_flights(block, ArithmeticKind::coprocessor, std::span(observers),
                       std::span(outcomes));
    }
    const ArithmeticKind alone_on =
        std::string(level) == "software" ? ArithmeticKind::software : ArithmeticKind::coprocessor;
    for (std::size_t i = 0; i < n; ++i) {
      Observer alone;
      const FlightOutcome outcome = simulate_flight(block[i], alone_on, alone);
      std::string why = difference(observers[i].calls, alone.calls);
      if (why.empty() && !same_outcome(outcomes[i], outcome)) why = "outcome differs";
      if (!why.empty() && ++mismatches <= 5) {
        ADD_FAILURE() << level << ": flight " << first + i << " (" << describe(block[i])
                      << "): " << why;
      }
    }
  }
  return mismatches;
}

// A digest of every step a flight shows, in order, and of the final row,
// taken one step at a time or, in the vector unit's lanes, all lanes at once.
struct StepDigest {
  std::uint32_t steps = 0;
  std::uint32_t digest = 0;
  std::uint32_t at_final_row = 0;

  static std::uint32_t next(std::uint32_t digest, FlightPhase phase, std::uint32_t height,
                            std::uint32_t velocity, std::uint32_t pass) {
    return ((digest * 31 + height) * 31 + velocity) * 31 + pass +
           (phase == FlightPhase::coasting ? 0x10000u : 0u);
  }
  void step(FlightPhase phase, int pass, const FlightParameters&, const FlightState& s) {
    ++steps;
    digest = next(digest, phase, s.height.bits(), s.velocity.bits(), static_cast<unsigned>(pass));
  }
  void final_row(const FlightParameters&, const FlightState&) { at_final_row = digest + steps; }

  template <int K>
  struct LaneSteps {
    std::array<std::uint32_t, K> steps, digest;
    void take(int i, const StepDigest& o) {
      steps[i] = o.steps;
      digest[i] = o.digest;
    }
    void give(int i, StepDigest& o) const {
      o.steps = steps[i];
      o.digest = digest[i];
    }
    void step(FlightPhase phase, const LaneStates<K>& s) {
      for (int i = 0; i < K; ++i) {
        ++steps[i];
        digest[i] = next(digest[i], phase, std::bit_cast<std::uint32_t>(s.height[i]),
                         std::bit_cast<std::uint32_t>(s.velocity[i]),
                         static_cast<std::uint32_t>(s.step_counter[i]));
      }
    }
  };
};
static_assert(WatchesLaneSteps<StepDigest, 4> && WatchesLaneSteps<StepDigest, 8>);

class Dispatch : public ::testing::TestWithParam<Level> {
 protected:
  void SetUp() override {
    if (!vector_level_supported(GetParam().level)) {
      GTEST_SKIP() << "this processor cannot fly at level " << GetParam().name;
    }
  }
};

TEST_P(Dispatch, ForcedLevelIsTheOneFlown) {
  ForcedLevel forced(GetParam().name);
  EXPECT_EQ(vector_level(ArithmeticKind::coprocessor), GetParam().level);
  EXPECT_EQ(vector_level(ArithmeticKind::software), VectorLevel::software);
}

// Every variable after every pass, with a step observer that is asked for
// faults every pass, one asked once a row, and one that sees rows only.
TEST_P(Dispatch, BlocksShowWhatSingleFlightsShow) {
  const auto set = flight_set(GetParam().level == VectorLevel::software ? 3 : 0,
                              GetParam().level == VectorLevel::software ? 1500 : 4000);
  t_vector_counts = {};
  EXPECT_EQ(mismatches_in_blocks<Recorder>(set, GetParam().name), 0);
  EXPECT_EQ(mismatches_in_blocks<LenientRecorder>(set, GetParam().name), 0);
  EXPECT_EQ(mismatches_in_blocks<RowRecorder>(set, GetParam().name), 0);
  if (GetParam().level == VectorLevel::avx512 || GetParam().level == VectorLevel::avx2) {
    // The set reaches every way out of the lanes.
    EXPECT_GT(t_vector_counts.unsure_flights, 100);
    EXPECT_GT(t_vector_counts.partings, 1000);
  }
}

// Flights of model rockets: lanes whose flight ended are given the next
// ones, so that few lane-passes fly no flight, and few flights are unsure.
TEST_P(Dispatch, RealisticFlightsKeepTheLanesBusy) {
  if (GetParam().level != VectorLevel::avx512 && GetParam().level != VectorLevel::avx2) {
    GTEST_SKIP() << "no vector lanes at this level";
  }
  std::mt19937 random(11);
  auto between = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  std::vector<FlightParameters> set;
  for (int i = 0; i < 2048; ++i) {
    const float empty = between(30, 500);
    set.push_back({single(between(0.5f, 3.5f)), single(empty + between(5, 65)), single(empty),
                   single(between(3, 43)), single(between(18, 66)), single(between(0.5f, 1))});
  }
  t_vector_counts = {};
  EXPECT_EQ(mismatches_in_blocks<LenientRecorder>(set, GetParam().name), 0);
  EXPECT_LT(t_vector_counts.lane_passes - t_vector_counts.live_lane_passes,
            t_vector_counts.lane_passes / 20);
  EXPECT_LT(t_vector_counts.unsure_flights, 20);
}

// Flights whose binary64 values land on binary32 midpoints, where the
// coprocessor's value may round either way: such a store is not the lanes'
// to take. Every step seen, and rows only (the lanes then asked at the rows
// and the final row alone).
TEST_P(Dispatch, FlightsOnMidpointsShowWhatSingleFlightsShow) {
  std::vector<FlightParameters> set = near_equilibrium_flights(1000);
  set.push_back(height_on_midpoint_flight());
  EXPECT_EQ(mismatches_in_blocks<Recorder>(set, GetParam().name), 0);
  EXPECT_EQ(mismatches_in_blocks<RowRecorder>(set, GetParam().name), 0);
}

// Groups whose every lane ends on the same pass with a store that was not
// taken: an empty mass of 0 makes the first coasting pass divide by zero,
// and its velocity, not positive, ends the flight there, so that only the
// final row's test is left to find the lanes unsure.
TEST_P(Dispatch, GroupsEndingTogetherOnAnUnsurePass) {
  std::vector<FlightParameters> set;
  for (int i = 0; i < 16; ++i) {
    const float f = static_cast<float>(i);
    set.push_back({single(0.5f + 0.25f * f), single(50 + 10 * f), single(0), single(5 + f),
                   single(20 + f), single(i % 3 == 0 ? 0.0f : 0.5f)});
  }
  EXPECT_EQ(mismatches_in_blocks<Recorder>(set, GetParam().name), 0);
  EXPECT_EQ(mismatches_in_blocks<RowRecorder>(set, GetParam().name), 0);
}

// An observer that takes the steps of all lanes at once is shown each of its
// flight's steps once, in order, and has them all by the final row, as alone:
// through refills, partings and the flights taken out of the lanes.
TEST_P(Dispatch, StepsOfAllLanesAtOnceAreEachFlightsOwn) {
  std::vector<FlightParameters> set = flight_set(90000, 3000);
  for (const FlightParameters& p : near_equilibrium_flights(200)) set.push_back(p);
  std::vector<StepDigest> observers(set.size());
  std::vector<FlightOutcome> outcomes(set.size());
  {
    ForcedLevel forced(GetParam().name);
    simulate_flights(std::span<const FlightParameters>(set), ArithmeticKind::coprocessor,
                     std::span(observers), std::span(outcomes));
  }
  const ArithmeticKind alone_on = GetParam().level == VectorLevel::software
                                      ? ArithmeticKind::software
                                      : ArithmeticKind::coprocessor;
  int mismatches = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    StepDigest alone;
    const FlightOutcome outcome = simulate_flight(set[i], alone_on, alone);
    const StepDigest& grouped = observers[i];
    if ((grouped.steps != alone.steps || grouped.digest != alone.digest ||
         grouped.at_final_row != alone.at_final_row || !same_outcome(outcomes[i], outcome)) &&
        ++mismatches <= 5) {
      ADD_FAILURE() << GetParam().name << ": flight " << i << " (" << describe(set[i])
                    << "): " << grouped.steps << " steps grouped, " << alone.steps << " alone";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// A further 8,000 random flights with every step seen.
TEST_P(Dispatch, MoreRandomFlights) {
  if (GetParam().level == VectorLevel::software)
    GTEST_SKIP() << "the software arithmetic has its own tests";
  std::vector<FlightParameters> set;
  for (std::uint64_t i = 0; i < 8000; ++i) set.push_back(random_flight(40000 + i));
  EXPECT_EQ(mismatches_in_blocks<Recorder>(set, GetParam().name), 0);
}

// Blocks of every size, the last group of a block short.
TEST_P(Dispatch, BlocksOfAnySize) {
  const auto set = flight_set(70000, 40);
  for (std::size_t n : {1u, 3u, 7u, 9u, 17u}) {
    const std::vector<FlightParameters> part(set.begin(), set.begin() + static_cast<long>(n));
    EXPECT_EQ(mismatches_in_blocks<Recorder>(part, GetParam().name), 0) << n << " flights";
  }
}

// The flights on ties do sit on them: the powered passes' new velocity,
// (acceleration * time step) + previous velocity in double-extended, lies
// exactly halfway between two binary32 values in many of them.
TEST(VectorFlight, TieFlightsStoreTies) {
  const auto value = [](std::uint32_t bits) {
    return static_cast<long double>(std::bit_cast<float>(bits));
  };
  long ties = 0;
  for (const FlightParameters& p : tie_flights()) {
    Recorder steps;
    simulate_flight(p, ArithmeticKind::coprocessor, steps);
    for (std::size_t i = 1; i < steps.calls.size(); ++i) {
      const Call& call = steps.calls[i];
      if (call.hook != 'p' || call.phase != FlightPhase::powered || call.pass < 2) continue;
      // Fields 11, 7 and 13 of the records: acceleration, time step,
      // previous velocity (that of the pass before).
      const long double exact =
          value(call.records[11]) * value(call.records[7]) + value(steps.calls[i - 1].records[13]);
      int exponent;
      const long double fraction = std::frexp(exact, &exponent);
      const long double scaled = std::ldexp(fraction, 25);
      ties += exact != 0 && scaled == std::floor(scaled) && std::fmod(scaled, 2) != 0;
    }
  }
  EXPECT_GT(ties, 100);
}

// The near-equilibrium flights do land on midpoints: in many powered passes
// the acceleration's binary64 value, ((thrust - drag) / (mass_full -
// mass_spent)) + -9.8 from the records of the pass before, with an inexact
// quotient, lies exactly halfway between two binary32 values; and in many
// of those the coprocessor stored the other one of the two than binary64's
// tie to even gives, so that a lane taking the store would be wrong.
TEST(VectorFlight, NearEquilibriumFlightsSitOnMidpoints) {
  const auto value = [](std::uint32_t bits) { return double{std::bit_cast<float>(bits)}; };
  long midpoints = 0;
  long other_way = 0;
  for (const FlightParameters& p : near_equilibrium_flights(200)) {
    Recorder steps;
    simulate_flight(p, ArithmeticKind::coprocessor, steps);
    for (std::size_t i = 2; i < steps.calls.size(); ++i) {
      const Call& call = steps.calls[i];
      const Call& before = steps.calls[i - 1];
      if (call.hook != 'p' || call.phase != FlightPhase::powered || before.hook != 'p') continue;
      // Fields 3 and 1 of the records: thrust, mass_full; 10, 9 and 11:
      // drag, mass_spent and acceleration.
      const double force = value(call.records[3]) - value(before.records[10]);
      const double mass = value(call.records[1]) - value(before.records[9]);
      const double quotient = force / mass;
      const double acceleration = quotient + value(0xC11CCCCD);
      const float nearest = static_cast<float>(acceleration);
      const float other = std::nextafter(nearest, acceleration > nearest ? 1e30f : -1e30f);
      const bool midpoint = acceleration != nearest &&
                            acceleration == (double{nearest} + double{other}) / 2 &&
                            std::fma(quotient, mass, -force) != 0;
      midpoints += midpoint;
      other_way += midpoint && std::bit_cast<std::uint32_t>(nearest) != call.records[11];
    }
  }
  EXPECT_GT(midpoints, 300);
  EXPECT_GT(other_way, 100);
}

#ifdef VOLO_VECTOR_FLIGHT
// The store on values built to sit where its rule matters, x * y + z, each
// lane against the coprocessor's double-extended result: a lane is unsure
// exactly where binary64 cannot tell the binary32 that the coprocessor
// stores.
template <class N>
void check_stores() {
  constexpr int K = N::lanes;
  struct Case {
    const char* what;
    float x, y, z;
    bool unsure;
  };
  const Case cases[] = {
      // 1 + 2^-23 + 2^-24 - 2^-56: binary64 drops the last term and gives the
      // midpoint, whose tie to even is 1 + 2^-22; the coprocessor keeps it,
      // below the midpoint, and stores 1 + 2^-23.
      {"a sum of exact operands rounded onto a midpoint", 0x1.0001p-24f, 0x1.fffep-1f,
       0x1.000002p0f, true},
      // The same below a power of two, where the units on either side differ:
      // 1 - 2^-25 - 2^-57, whose tie to even is 1, stored as 1 - 2^-24.
      {"the same just below a power of two", 0x1.0001p-25f, 0x1.fffep-1f, 0x1.fffffep-1f, true},
      // 1 + 2^-23 + 2^-24 exactly: a tie both round to even.
      {"an exact tie", 0x1p-24f, 1.0f, 0x1.000002p0f, false},
      {"a sum rounded far from a midpoint", 0.333333343f, 0.142857149f, 1e6f, false},
  };
  std::array<float, K> x, y, z;
  for (int i = 0; i < K; ++i) {
    const Case& c = cases[i % std::size(cases)];
    x[i] = c.x;
    y[i] = c.y;
    z[i] = c.z;
  }
  VectorSession session;
  N::backend::clear();
  const N product = std::bit_cast<N>(x) * std::bit_cast<N>(y) + std::bit_cast<N>(z);
  const unsigned unsure = N::backend::unsure_lanes();
  for (int i = 0; i < K; ++i) {
    const Case& c = cases[i % std::size(cases)];
    const float coprocessor =
        static_cast<float>(static_cast<long double>(c.x) * static_cast<long double>(c.y) + c.z);
    EXPECT_EQ(((unsure >> i) & 1) != 0, c.unsure) << K << " lanes: " << c.what;
    if (!((unsure >> i) & 1)) {
      EXPECT_EQ(product.lane_bits(i), std::bit_cast<std::uint32_t>(coprocessor))
          << K << " lanes: " << c.what;
    }
  }
}

TEST(VectorNumber, TakesOnlyTheStoresThatBinary64Decides) {
  if (!vector_level_supported(VectorLevel::avx2)) GTEST_SKIP() << "no AVX2 here";
  check_stores<avx2::VectorNumber<4>>();
  if (vector_level_supported(VectorLevel::avx512)) check_stores<avx512::VectorNumber<8>>();
}
#endif

INSTANTIATE_TEST_SUITE_P(Levels, Dispatch, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<Level>& info) {
                           return std::string(info.param.name);
                         });

// VOLO_FLIGHTS random flights (from VOLO_FIRST_FLIGHT) at the best level.
TEST(VectorFlight, ByHand) {
  const char* count = std::getenv("VOLO_FLIGHTS");
  if (count == nullptr) GTEST_SKIP() << "VOLO_FLIGHTS not set";
  const char* first_text = std::getenv("VOLO_FIRST_FLIGHT");
  const std::uint64_t first = first_text ? std::strtoull(first_text, nullptr, 10) : 0;
  const std::uint64_t total = std::strtoull(count, nullptr, 10);
  const VectorLevel level = vector_level(ArithmeticKind::coprocessor);
  const char* name = level == VectorLevel::avx512 ? "avx512"
                     : level == VectorLevel::avx2 ? "avx2"
                                                  : "x87";
  int mismatches = 0;
  long faulting = 0;
  t_vector_counts = {};
  for (std::uint64_t done = 0; done < total; done += 4096) {
    std::vector<FlightParameters> set;
    for (std::uint64_t i = done; i < std::min(total, done + 4096); ++i) {
      set.push_back(random_flight(first + i));
      faulting += simulate_flight(set.back(), ArithmeticKind::coprocessor).error_number != 0;
    }
    mismatches += mismatches_in_blocks<Recorder>(set, name);
  }
  std::printf("%llu flights at %s, %ld faulting, %ld unsure flights flown again, %d mismatches\n",
              static_cast<unsigned long long>(total), name, faulting,
              t_vector_counts.unsure_flights, mismatches);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace volo::testing
