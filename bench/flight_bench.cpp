// The flight's integration on each arithmetic, and the number text beside the
// C library's formatting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "console/arithmetic.h"
#include "console/number_text.h"
#include "console/run.h"
#include "platform/simulated_pc.h"
#include "sim/flight_model.h"

namespace volo {
namespace {

Single single(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return Single::from_bits(bits);
}

// The flight of the worked example. Its rows go to the simulated PC's
// redirected standard output, which only collects them; the run is made once
// per iteration on a platform kept for the whole benchmark.
void run_worked_example(benchmark::State& state, ArithmeticKind kind) {
  if (kind == ArithmeticKind::coprocessor && !coprocessor_available()) {
    state.SkipWithError("no coprocessor format here");
    return;
  }
  static SimulatedPc pc;
  static benchmark::State* current = nullptr;
  current = &state;
  pc.environment_entries.clear();
  if (kind == ArithmeticKind::software) pc.environment_entries["NO87"] = "";
  try {
    start_run(pc, [] {
      for (auto _ : *current) {
        FlightParameters p{single(1), single(60), single(50), single(5), single(25), single(0.75f)};
        FlightState s = run_flight(p, false);
        benchmark::DoNotOptimize(s);
        pc.standard_output.clear();
      }
    });
  } catch (const SimulatedExit&) {
  }
}

void BM_run_flight_coprocessor(benchmark::State& state) {
  run_worked_example(state, ArithmeticKind::coprocessor);
}
void BM_run_flight_software(benchmark::State& state) {
  run_worked_example(state, ArithmeticKind::software);
}
BENCHMARK(BM_run_flight_coprocessor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_run_flight_software)->Unit(benchmark::kMicrosecond);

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
