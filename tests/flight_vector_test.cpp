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
