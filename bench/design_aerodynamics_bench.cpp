// A design's aerodynamics as a flight asks for it: the fast path's drag,
// normal force and damping per evaluation, against the direct sums; a whole
// physical flight of the design beside the same flight with a constant Cd;
// the tables built once per design, and a study's point set up from them;
// and the drag curve the design command prints (Mach 0.05 to 2 by 0.05).
// The rocket is the README's small three-fin one, on the C6-like motor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "design/aerodynamics_table.h"
#include "design/configuration.h"
#include "design/flight.h"
#include "design/read.h"
#include "physical/flight.h"
#include "tests/support/design_motors.h"
#include "tests/support/design_shapes.h"
#include "tests/support/physical_rockets.h"

namespace {

using namespace volo::design;

const Aerodynamics& rocket() {
  static const Aerodynamics a(volo::testing::small_three_fin_shape());
  return a;
}
const AerodynamicTable& table() {
  static const AerodynamicTable t(rocket());
  return t;
}

// The states of a flight's ascent: Mach 0 to 0.6 and the Reynolds number
// per metre with it, thrusting for the first fifth; 256 of them in turn.
struct Ascent {
  Flow flows[256];
  Ascent() {
    for (int i = 0; i < 256; ++i) {
      const double mach = 0.6 * i / 256;
      flows[i] = {mach, mach * 340 / 1.5e-5, i < 50 ? 2.5e-4 : 0};
    }
  }
};
const Ascent ascent;

void fast_drag(benchmark::State& state) {
  const AerodynamicTable& t = table();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.drag_coefficient(ascent.flows[i++ & 255]));
  }
}

void direct_drag(benchmark::State& state) {
  const Aerodynamics& a = rocket();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.drag(ascent.flows[i++ & 255]).total());
  }
}

void fast_normal_force(benchmark::State& state) {
  const AerodynamicTable& t = table();
  int i = 0;
  for (auto _ : state) {
    const int k = i++ & 255;
    benchmark::DoNotOptimize(t.normal_force(ascent.flows[k].mach, incidence(0.001 * k)).cp_m);
  }
}

void fast_pitch_damping(benchmark::State& state) {
  const AerodynamicTable& t = table();
  int i = 0;
  for (auto _ : state) {
    const int k = i++ & 255;
    benchmark::DoNotOptimize(
        t.pitch_damping_moment_n_m(0.01 * k, 10 + k, 1.2, 0.26 + 1e-4 * k, ascent.flows[k].mach));
  }
}

void build_tables(benchmark::State& state) {
  for (auto _ : state) {
    const AerodynamicTable t(rocket());
    benchmark::DoNotOptimize(&t);
  }
}

void drag_curve(benchmark::State& state) {
  for (auto _ : state) {
    const Aerodynamics a(volo::testing::small_three_fin_shape());
    double sum = 0;
    for (int i = 1; i <= 40; ++i) sum += a.drag({0.05 * i, 0.05 * i * 340 / 1.5e-5, 0}).total();
    benchmark::DoNotOptimize(sum);
  }
}

// The README's small rocket (docs/small-3fin.toml) as a design flies it,
// on the C6-like motor of the physical benchmarks, to landing under its
// parachute (or to its apogee); and the same flight given as quantities
// (the design's masses, diameter, parachute and delay): with a constant Cd,
// with a Cd against Mach (which has the flight find the speed of sound at
// every evaluation, as the design's drag does), and with the design's drag
// alone in place of the constant; the design turning, as it flies by
// default, or as the point mass the constant Cd's flight is.
enum class Drag { constant, mach_curve, design_drag, design, design_point_mass };

DesignFlight small_rocket_flight(bool turning) {
  const Design design = read_design(std::string(VOLO_SOURCE_DIR) + "/docs/small-3fin.toml");
  FlightRequest request;
  request.configuration_id = default_configuration(design)->id;
  request.motors = {volo::testing::c6_like_motor()};
  request.turning = turning;
  return DesignFlight(design, request);
}

const DesignFlight& small_rocket() {
  static const DesignFlight flight = small_rocket_flight(true);
  return flight;
}

// The design turning, and as the point mass (--rotation off), to landing in
// still air and in a wind (its 1/7 law, as --wind flies it): the cost of
// the turning is the ratio of each pair, run side by side.
void design_flight(benchmark::State& state, bool turning, double wind_m_s) {
  volo::physical::FlightSetup setup = small_rocket_flight(turning).setup();
  setup.wind_m_s = wind_m_s;
  for (auto _ : state) {
    const volo::physical::FlightSummary summary = volo::physical::fly(setup);
    benchmark::DoNotOptimize(summary.apogee_m);
  }
}

volo::physical::FlightSetup c6_flight(Drag drag, bool to_apogee) {
  if (drag == Drag::design_point_mass) {
    volo::physical::FlightSetup s = small_rocket_flight(false).setup();
    s.to_apogee = to_apogee;
    return s;
  }
  const volo::physical::FlightSetup& design = small_rocket().setup();
  volo::physical::FlightSetup s = design;
  if (drag != Drag::design) {
    s.vehicle.reset();
    s.thrust = volo::testing::c6_like_curve();
    s.delay_s = 5;
    s.drag = volo::physical::DragCoefficient(0.75);
  }
  s.to_apogee = to_apogee;
  if (drag == Drag::mach_curve) s.drag = volo::physical::DragCoefficient({{0, 0.6}, {1, 0.9}});
  if (drag == Drag::design_drag) s.body_drag = design.vehicle->stages[0].drag;
  return s;
}

void flight(benchmark::State& state, Drag drag, bool to_apogee) {
  const volo::physical::FlightSetup setup = c6_flight(drag, to_apogee);
  for (auto _ : state) {
    const volo::physical::FlightSummary summary = volo::physical::fly(setup);
    benchmark::DoNotOptimize(summary.apogee_m);
  }
}

// A study's point: the design's flight with another drag factor and dry
// mass, set up from the tables made once.
void varied_setup(benchmark::State& state) {
  const DesignFlight& design = small_rocket();
  double factor = 1;
  for (auto _ : state) {
    factor += 1e-6;
    const volo::physical::FlightSetup s = design.varied(factor, 0.05);
    benchmark::DoNotOptimize(s.vehicle.get());
  }
}

BENCHMARK_CAPTURE(flight, constant_cd, Drag::constant, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(flight, cd_against_mach, Drag::mach_curve, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(flight, design_drag, Drag::design_drag, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(flight, design, Drag::design, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(flight, constant_cd_to_apogee, Drag::constant, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(flight, design_to_apogee, Drag::design, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(flight, design_point_mass_to_apogee, Drag::design_point_mass, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(varied_setup)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(design_flight, turning, true, 0.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(design_flight, point_mass, false, 0.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(design_flight, turning_in_wind, true, 4.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(design_flight, point_mass_in_wind, false, 4.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(fast_drag);
BENCHMARK(direct_drag);
BENCHMARK(fast_normal_force);
BENCHMARK(fast_pitch_damping);
BENCHMARK(build_tables)->Unit(benchmark::kMillisecond);
BENCHMARK(drag_curve)->Unit(benchmark::kMicrosecond);

}  // namespace
