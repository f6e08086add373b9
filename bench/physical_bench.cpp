// The physical flight: one flight from ignition to landing or to the apogee,
// summary only, and the same with its rows at 0.1 s; the turning flight of
// the same rockets beside the point mass's.
#include <benchmark/benchmark.h>

#include "physical/flight.h"
#include "tests/support/physical_rockets.h"
#include "tests/support/turning_rockets.h"

namespace volo {
namespace {

struct RowCounter : physical::FlightObserver {
  long rows = 0;
  void row(const physical::Row&) override { ++rows; }
};

void fly_physical(benchmark::State& state, const physical::FlightSetup& setup, bool rows) {
  RowCounter counter;
  for (auto _ : state) {
    physical::FlightSummary s = physical::fly(setup, rows ? &counter : nullptr);
    benchmark::DoNotOptimize(s);
  }
  if (rows) state.counters["rows"] = static_cast<double>(counter.rows) / state.iterations();
}

// A 45 g, 25 mm rocket on the C6-like motor, down under a 300 mm parachute.
const physical::FlightSetup c6 = testing::c6_rocket();
// The same in a 4 m/s wind.
const physical::FlightSetup c6_wind = [] {
  physical::FlightSetup s = testing::c6_rocket();
  s.wind_m_s = 4;
  return s;
}();
// The same to the apogee only (no recovery device, flown to the apogee).
const physical::FlightSetup c6_to_apogee = [] {
  physical::FlightSetup s = testing::c6_rocket();
  s.recovery.clear();
  s.to_apogee = true;
  return s;
}();
// The same with the motor's delays listed and none given: the delay study
// flight first, then the flight on the recommended delay.
const physical::FlightSetup c6_recommended = [] {
  physical::FlightSetup s = testing::c6_rocket();
  s.listed_delays_s = {3, 5, 7};
  s.delay_s.reset();
  return s;
}();
// A 1.5 kg, 54 mm rocket on the K1000T-like motor with dual deployment.
const physical::FlightSetup k1000t = testing::k1000t_rocket();
// The C6 rocket on a thrust curve of 200000 points, as long a motor file as
// anyone writes: each step ends on a point, and each finds its segment.
const physical::FlightSetup c6_long_curve = [] {
  physical::FlightSetup s = testing::c6_rocket();
  std::vector<physical::CurvePoint> points;
  const int n = 200000;
  for (int i = 1; i <= n; ++i) points.push_back({1.86 * i / n, i < n ? 5.4 : 0.0});
  s.thrust = physical::ThrustCurve::from_points(points);
  return s;
}();

// The C6 rocket as a rigid body turning into the wind, in calm air and in a
// 4 m/s wind.
const physical::FlightSetup c6_turning = testing::turning_c6_rocket();
const physical::FlightSetup c6_turning_wind = [] {
  physical::FlightSetup s = testing::turning_c6_rocket();
  s.wind_m_s = 4;
  return s;
}();
// The K1000T rocket as a rigid body, with its dual deployment.
const physical::FlightSetup k1000t_turning = testing::turning_k1000t_rocket();

BENCHMARK_CAPTURE(fly_physical, c6_to_landing, c6, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, c6_in_wind, c6_wind, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, c6_turning, c6_turning, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, c6_turning_in_wind, c6_turning_wind, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, c6_to_apogee, c6_to_apogee, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, c6_recommended_delay, c6_recommended, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, k1000t_dual_deployment, k1000t, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, k1000t_turning, k1000t_turning, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, c6_rows, c6, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fly_physical, c6_long_curve, c6_long_curve, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace volo
