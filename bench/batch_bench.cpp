// The batch's goal in the process: rows of realistic quantity texts read as
// entries, flown, summed up and written as CSV text on 1 and on 15 threads
// through the job runner, without the file reading and writing around them
// (tools/measure-batch times the whole program).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "volo-sim/flight_record.h"
#include "volo-sim/job_runner.h"
#include "volo-sim/quantities.h"
#include "volo-sim/summary_format.h"

namespace {

using Row = std::array<std::string, 6>;

// Burn 0.5 to 3.5 s, empty mass 30 to 500 g with 5 to 65 g of propellant,
// thrust 3 to 43 N, common diameters, drag factor 0.5 to 1.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = [] {
    std::mt19937 random(7);
    auto between = [&](double low, double high) {
      return std::uniform_real_distribution<double>(low, high)(random);
    };
    const int diameters[] = {18, 24, 25, 29, 33, 41, 54, 66};
    auto text = [](const char* format, double value) {
      char out[32];
      std::snprintf(out, sizeof out, format, value);
      return std::string(out);
    };
    std::vector<Row> all;
    for (int i = 0; i < 4096; ++i) {
      const double empty = between(30, 500);
      all.push_back({text("%.2f", between(0.5, 3.5)), text("%.1f", empty + between(5, 65)),
                     text("%.1f", empty), text("%.1f", between(3, 43)),
                     text("%.0f", diameters[random() % 8]), text("%.2f", between(0.5, 1))});
    }
    return all;
  }();
  return table;
}

std::string summary_row(const Row& row, volo::ArithmeticKind kind) {
  using namespace volo::vsim;
  Quantities quantities;
  for (const QuantityInfo& info : quantity_infos()) {
    quantities.entered.*info.field = *read_entry(row[static_cast<std::size_t>(info.name)]).value;
  }
  std::string out;
  append_quantities_csv(out, quantities, false);
  append_summary_csv(out, summarize_flight(quantities, kind), true);
  out += '\n';
  return out;
}

void batch_rows(benchmark::State& state) {
  const volo::ArithmeticKind kind = volo::vsim::flight_arithmetic();
  const std::size_t count = 100000;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t next = 0;
    volo::vsim::JobRunOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    volo::vsim::run_jobs<std::size_t, std::string>(
        [&]() -> std::optional<std::size_t> {
          if (next == count) return std::nullopt;
          return next++;
        },
        [&](std::size_t& i) { return summary_row(rows()[i % rows().size()], kind); },
        [&](std::string& text) { bytes += text.size(); }, options);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(batch_rows)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
