// The flight's integration on each arithmetic, and the number text beside the
// C library's formatting.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "console/arithmetic.h"
#include "console/number_text.h"
#include "console/run.h"
#include "platform/simulated_pc.h"
#include "sim/flight_group.h"
#include "sim/flight_model.h"
#include "sim/flight_observer.h"

namespace volo {
namespace {

Single single(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return Single::from_bits(bits);
}

FlightParameters worked_example() {
  return {single(1), single(60), single(50), single(5), single(25), single(0.75f)};
}

// Random quantities in the ranges of model rockets, the same set every run:
// about one flight in 25 faults (an empty or a full mass of 0).
std::vector<FlightParameters> varied_flights() {
  std::mt19937 random(20261222);
  auto between = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  std::vector<FlightParameters> flights;
  for (int i = 0; i < 1024; ++i) {
    const float full = between(20, 1500);
    FlightParameters p{single(between(0.2f, 4)),
                       single(full),
                       single(full * between(0.6f, 0.95f)),
                       single(between(2, 150)),
                       single(between(10, 100)),
                       single(between(0.3f, 1.2f))};
    const int fault = static_cast<int>(random() % 50);
    if (fault == 0) p.mass_full = single(0);
    if (fault == 1) p.mass_empty = single(0);
    flights.push_back(p);
  }
  return flights;
}

// Passes computed by a flight (up to its fault), to give the time per pass.
struct PassCounter {
  long passes = 0;
  void step(FlightPhase, int, const FlightParameters&, const FlightState&) { ++passes; }
};

long passes_of(const std::vector<FlightParameters>& flights, ArithmeticKind kind) {
  long passes = 0;
  for (const FlightParameters& p : flights) {
    PassCounter counter;
    simulate_flight(p, kind, counter);
    passes += counter.passes + 1;  // the pass that ends the flight, or faults
  }
  return passes;
}

bool kind_missing(benchmark::State& state, ArithmeticKind kind) {
  if (kind == ArithmeticKind::software || coprocessor_available()) return false;
  state.SkipWithError("no coprocessor format here");
  return true;
}

// The program's run_flight, its rows going to the simulated PC's redirected
// standard output, which only collects them; the run is made once per
// iteration on a platform kept for the whole benchmark. One flight, or each
// of the varied flights in turn.
void run_program_flights(benchmark::State& state, ArithmeticKind kind, FlightPath path,
                         const std::vector<FlightParameters>& flights) {
  if (kind_missing(state, kind)) return;
  static SimulatedPc pc;
  static benchmark::State* current = nullptr;
  static FlightPath current_path;
  static const std::vector<FlightParameters>* current_flights = nullptr;
  current = &state;
  current_path = path;
  current_flights = &flights;
  pc.environment_entries.clear();
  if (kind == ArithmeticKind::software) pc.environment_entries["NO87"] = "";
  // A faulting flight ends its run (counted as an iteration); the next run
  // goes on with the next flight.
  static std::size_t next = 0;
  static bool done = false;
  next = 0;
  done = !state.KeepRunning();
  while (!done) {
    try {
      start_run(pc, [] {
        while (!done) {
          FlightParameters p = (*current_flights)[next++ % current_flights->size()];
          FlightState s = run_flight(p, false, current_path);
          benchmark::DoNotOptimize(s);
          pc.standard_output.clear();
          done = !current->KeepRunning();
        }
      });
    } catch (const SimulatedExit&) {
      pc.standard_output.clear();
      if (!done) done = !state.KeepRunning();
    }
  }
  state.counters["passes"] = benchmark::Counter(
      static_cast<double>(passes_of(flights, kind)) / static_cast<double>(flights.size()) *
          static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The flight without the console, as a second program runs it.
void simulate_flights(benchmark::State& state, ArithmeticKind kind,
                      const std::vector<FlightParameters>& flights) {
  if (kind_missing(state, kind)) return;
  std::size_t next = 0;
  for (auto _ : state) {
    FlightOutcome outcome = simulate_flight(flights[next++ % flights.size()], kind);
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["flights"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["passes"] = benchmark::Counter(
      static_cast<double>(passes_of(flights, kind)) / static_cast<double>(flights.size()) *
          static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// An observer of every step, as a summary of the flight keeps one: the
// greatest height and velocity and when they were reached.
struct Maxima {
  std::uint32_t height = 0;
  std::uint32_t velocity = 0;
  int pass = 0;
  void step(FlightPhase, int at, const FlightParameters&, const FlightState& s) {
    const auto value = [](Single x) { return std::bit_cast<float>(x.bits()); };
    if (value(s.height) > std::bit_cast<float>(height)) {
      height = s.height.bits();
      pass = at;
    }
    if (value(s.velocity) > std::bit_cast<float>(velocity)) velocity = s.velocity.bits();
  }
};

void simulate_watched_flights(benchmark::State& state, ArithmeticKind kind,
                              const std::vector<FlightParameters>& flights) {
  if (kind_missing(state, kind)) return;
  std::size_t next = 0;
  for (auto _ : state) {
    Maxima maxima;
    FlightOutcome outcome = simulate_flight(flights[next++ % flights.size()], kind, maxima);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(maxima);
  }
  state.counters["flights"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Blocks of 256 flights, as volo-sim works its jobs: flown one at a time, or
// side by side (simulate_flights, at the dispatch level named: by default the
// coprocessor's pairs), without an observer or with one of every step.
// `flights` counts flights per second of one core.
template <class Observer>
void flight_blocks(benchmark::State& state, ArithmeticKind kind,
                   const std::vector<FlightParameters>& flights, bool grouped,
                   const char* level = "x87") {
  if (kind_missing(state, kind)) return;
  setenv("VOLO_VECTOR", level, 1);
  constexpr std::size_t kBlock = 256;
  std::vector<FlightParameters> block(kBlock);
  std::vector<Observer> observers(kBlock);
  std::vector<FlightOutcome> outcomes(kBlock);
  std::size_t next = 0;
  for (auto _ : state) {
    for (FlightParameters& p : block) p = flights[next++ % flights.size()];
    std::fill(observers.begin(), observers.end(), Observer{});
    if (grouped) {
      simulate_flights(std::span<const FlightParameters>(block), kind, std::span(observers),
                       std::span(outcomes));
    } else {
      for (std::size_t i = 0; i < kBlock; ++i)
        outcomes[i] = simulate_flight(block[i], kind, observers[i]);
    }
    benchmark::DoNotOptimize(outcomes.data());
    benchmark::DoNotOptimize(observers.data());
  }
  unsetenv("VOLO_VECTOR");
  state.counters["flights"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                                                 benchmark::Counter::kIsRate);
}

void blocks(benchmark::State& state, ArithmeticKind kind,
            const std::vector<FlightParameters>& flights, bool grouped) {
  flight_blocks<NoObserver>(state, kind, flights, grouped);
}
void watched_blocks(benchmark::State& state, ArithmeticKind kind,
                    const std::vector<FlightParameters>& flights, bool grouped) {
  flight_blocks<Maxima>(state, kind, flights, grouped);
}

// The same blocks at a dispatch level forced by VOLO_VECTOR (avx512, avx2,
// x87: today's coprocessor pairs), all in one run: `flights` per second of
// one core, and how the vector lanes went: the share of lane-passes that
// flew no flight, and the flights flown again on the coprocessor because a
// store could not be decided (not for a fault), per lane-pass and per
// flight.
template <class Observer>
void level_blocks(benchmark::State& state, const char* level,
                  const std::vector<FlightParameters>& flights) {
  if (!vector_level_supported(level == std::string("avx512") ? VectorLevel::avx512
                              : level == std::string("avx2") ? VectorLevel::avx2
                                                             : VectorLevel::x87)) {
    state.SkipWithError("this processor lacks the level");
    return;
  }
  t_vector_counts = {};
  flight_blocks<Observer>(state, ArithmeticKind::coprocessor, flights, true, level);
  const VectorFlightCounts& c = t_vector_counts;
  if (c.lane_passes > 0) {
    state.counters["idle_lanes"] = static_cast<double>(c.lane_passes - c.live_lane_passes) /
                                   static_cast<double>(c.lane_passes);
    state.counters["fallback_per_lane_pass"] =
        static_cast<double>(c.undecided_flights) / static_cast<double>(c.live_lane_passes);
    state.counters["fallback_per_flight"] =
        static_cast<double>(c.undecided_flights) / static_cast<double>(c.flights);
  }
}
void level_blocks_unwatched(benchmark::State& state, const char* level,
                            const std::vector<FlightParameters>& flights) {
  level_blocks<NoObserver>(state, level, flights);
}
void level_blocks_watched(benchmark::State& state, const char* level,
                          const std::vector<FlightParameters>& flights) {
  level_blocks<Maxima>(state, level, flights);
}

// Flights of model rockets as tools/measure-batch makes them (burn 0.5 to
// 3.5 s, empty mass 30 to 500 g, 5 to 65 g of propellant, thrust 3 to 43 N,
// diameters 18 to 66 mm, drag factor 0.5 to 1), none faulting.
std::vector<FlightParameters> realistic_flights() {
  std::mt19937 random(7);
  auto between = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  const float diameters[] = {18, 24, 25, 29, 33, 41, 54, 66};
  std::vector<FlightParameters> flights;
  for (int i = 0; i < 4096; ++i) {
    const float empty = between(30, 500);
    flights.push_back({single(between(0.5f, 3.5f)), single(empty + between(5, 65)), single(empty),
                       single(between(3, 43)), single(diameters[random() % 8]),
                       single(between(0.5f, 1))});
  }
  return flights;
}

const std::vector<FlightParameters> kWorkedExample = {worked_example()};
const std::vector<FlightParameters> kVaried = varied_flights();
const std::vector<FlightParameters> kRealistic = realistic_flights();

constexpr ArithmeticKind kX87 = ArithmeticKind::coprocessor;
constexpr ArithmeticKind kSoftware = ArithmeticKind::software;

BENCHMARK_CAPTURE(run_program_flights, x87_checked, kX87, FlightPath::checked, kWorkedExample)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_program_flights, x87_fast, kX87, FlightPath::fast, kWorkedExample)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_program_flights, software_checked, kSoftware, FlightPath::checked,
                  kWorkedExample)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_program_flights, software_fast, kSoftware, FlightPath::fast, kWorkedExample)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_program_flights, x87_fast_varied, kX87, FlightPath::fast, kVaried)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_program_flights, software_fast_varied, kSoftware, FlightPath::fast, kVaried)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(simulate_flights, x87, kX87, kWorkedExample)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(simulate_flights, software, kSoftware, kWorkedExample)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(simulate_flights, x87_varied, kX87, kVaried)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(simulate_flights, software_varied, kSoftware, kVaried)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(simulate_watched_flights, x87, kX87, kWorkedExample)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(simulate_watched_flights, software, kSoftware, kWorkedExample)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(blocks, x87_single_varied, kX87, kVaried, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(blocks, x87_grouped_varied, kX87, kVaried, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watched_blocks, x87_single_varied, kX87, kVaried, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watched_blocks, x87_grouped_varied, kX87, kVaried, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watched_blocks, x87_single, kX87, kWorkedExample, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watched_blocks, x87_grouped, kX87, kWorkedExample, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watched_blocks, software_single_varied, kSoftware, kVaried, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(watched_blocks, software_grouped_varied, kSoftware, kVaried, true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(level_blocks_unwatched, x87_varied, "x87", kVaried)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_unwatched, avx2_varied, "avx2", kVaried)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_unwatched, avx512_varied, "avx512", kVaried)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_watched, x87_varied, "x87", kVaried)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_watched, avx2_varied, "avx2", kVaried)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_watched, avx512_varied, "avx512", kVaried)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_watched, x87_realistic, "x87", kRealistic)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_watched, avx2_realistic, "avx2", kRealistic)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(level_blocks_watched, avx512_realistic, "avx512", kRealistic)
    ->Unit(benchmark::kMillisecond);

std::vector<std::uint32_t> sample_values() {
  std::mt19937 random(7);
  std::vector<std::uint32_t> values;
  for (int i = 0; i < 4096; ++i) {
    std::uint32_t bits = static_cast<std::uint32_t>(random());
    if ((bits & 0x7F800000u) == 0x7F800000u) bits &= 0xBFFFFFFFu;  // finite only
    values.push_back(bits);
  }
  return values;
}

void BM_number_text(benchmark::State& state) {
  const std::vector<std::uint32_t> values = sample_values();
  std::size_t i = 0;
  for (auto _ : state) {
    NumberText t = number_text(Single::from_bits(values[i++ & 4095]));
    benchmark::DoNotOptimize(t);
  }
}
void BM_snprintf_7G(benchmark::State& state) {
  const std::vector<std::uint32_t> values = sample_values();
  std::size_t i = 0;
  char buffer[32];
  for (auto _ : state) {
    float f;
    std::memcpy(&f, &values[i++ & 4095], sizeof f);
    int n = std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(f));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_number_text);
BENCHMARK(BM_snprintf_7G);

}  // namespace
}  // namespace volo

BENCHMARK_MAIN();
