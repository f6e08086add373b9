// The studies' goals: a dispersion of a million flights and a sweep of a
// 1000 x 1000 grid as whole runs of volo-sim on 15 threads, and the drag fit
// in the process; volo-sim's start-up, one flight against cat; and a batch
// of a wide header.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/whole_run.h"
#include "volo-sim/commands/command_line.h"
#include "volo-sim/models/volo_model.h"
#include "volo-sim/studies/fit_drag.h"

namespace {

// The flights' arithmetic as volo-sim chooses it, selected for the process.
volo::ArithmeticKind flights_arithmetic() {
  const volo::ArithmeticKind kind = volo::vsim::arithmetic_from_environment();
  volo::select_arithmetic(kind);
  return kind;
}

using volo::bench::run_program;

bool run_volo_sim(std::vector<std::string> arguments) {
  return run_program(VOLO_SIM_BINARY, std::move(arguments));
}

// Start-up: fly of one flight as a whole run, against cat of a small file
// (this one), a program that does next to nothing; the goal is at most 1.3
// times cat's time. (A child's peak memory, as the system counts it, starts
// from this process's: measure it from a small parent, such as time -f %M.)
void whole_runs(benchmark::State& state, const char* program,
                const std::vector<std::string>& arguments) {
  for (auto _ : state) {
    if (!run_program(program, arguments)) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
}

void fly_start_up(benchmark::State& state) {
  whole_runs(state, VOLO_SIM_BINARY, {"fly", "1", "60", "50", "5", "25", ".75"});
}
BENCHMARK(fly_start_up)->Unit(benchmark::kMicrosecond)->UseRealTime();

void cat_small_file(benchmark::State& state) { whole_runs(state, "/bin/cat", {__FILE__}); }
BENCHMARK(cat_small_file)->Unit(benchmark::kMicrosecond)->UseRealTime();

void disperse_million(benchmark::State& state) {
  for (auto _ : state) {
    if (!run_volo_sim({"disperse", "1", "60", "50", "5", "25", ".75", "--spread", "thrust=5%",
                       "--spread", "drag=10%", "--samples", "1000000", "--jobs", "15", "--format",
                       "csv"})) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(disperse_million)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void sweep_million(benchmark::State& state) {
  for (auto _ : state) {
    if (!run_volo_sim({"sweep", "--burn", "1", "--full", "60", "--empty", "50", "--diameter", "25",
                       "--vary", "thrust=3:12.99:0.01", "--vary", "drag=0.2:1.199:0.001", "--jobs",
                       "15", "--format", "csv"})) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(sweep_million)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A batch whose header names 50,000 distinct columns, and one row: the
// header is read in time proportional to its size (a search of the names so
// far for each column took 3 s).
void batch_wide_header(benchmark::State& state) {
  char path[] = "/tmp/volo-bench-header-XXXXXX";
  const int fd = ::mkstemp(path);
  std::string text = "burn,full,empty,thrust,diameter,drag";
  for (int i = 0; i < 50000; ++i) text += ",c" + std::to_string(i);
  text += "\n1,60,50,5,25,.75\n";
  const bool written =
      fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  for (auto _ : state) {
    if (!written || !run_volo_sim({"batch", path, "--format", "csv"})) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
  ::unlink(path);
}
BENCHMARK(batch_wide_header)->Unit(benchmark::kMillisecond)->UseRealTime();

void fit_drag_worked_example(benchmark::State& state) {
  using namespace volo;
  using namespace volo::vsim;
  Quantities q;
  q.entered = {Single::from_bits(0x3F800000), Single::from_bits(0x42700000),
               Single::from_bits(0x42480000), Single::from_bits(0x40A00000),
               Single::from_bits(0x41C80000), Single()};
  const double measured = 170;
  const VoloModel model(flights_arithmetic());
  // The volo model's flight with each drag factor, as fit-drag flies it.
  const ApogeeOfDrag apogee_of = [&](double drag) {
    const Quantities flown = model.with_drag(q, drag);
    VoloSummary summary[1];
    model.fly_many(std::span(&flown, 1), summary);
    return model.apogee(summary[0]);
  };
  int flights = 0;
  for (auto _ : state) {
    const DragFit fit = fit_drag(measured, apogee_of, true);
    benchmark::DoNotOptimize(fit.best.drag_factor);
    flights = fit.flights;
  }
  state.counters["flights"] = flights;
}
BENCHMARK(fit_drag_worked_example)->Unit(benchmark::kMillisecond);

}  // namespace
